#pragma once

#include "common/Exception.h"

namespace velunder::adox {

// What the provider raises: a refused value, an unknown name, a file that cannot be opened.
class AdoError : public Exception {
  public:
    using Exception::Exception;
    const char* className() const noexcept override { return "EOleException"; }
};

}  // namespace velunder::adox
