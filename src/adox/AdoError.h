#pragma once

#include "common/Exception.h"
#include "jet/api/Errors.h"

namespace velunder::adox {

// What the provider raises: a refused value, an unknown name, a file that cannot be opened.
class AdoError : public Exception {
  public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EOleException"; }
};

// Runs a call into the engine the way the provider reports it: the engine's errors reach the
// callers of this layer as provider errors with the same message. The one place where engine
// errors become provider errors.
template <class F>
auto asProvider(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const jet::JetError& e) {
        throw AdoError(e.message());
    }
}

}  // namespace velunder::adox
