#pragma once

// A value as it crosses the ADO boundary: empty, null, Boolean, integers, floating point,
// currency, decimal, date/time, text (UTF-8) or bytes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/Decimal.h"

namespace velunder::adox {

struct Empty {
    bool operator==(const Empty&) const = default;
};
struct NullValue {
    bool operator==(const NullValue&) const = default;
};
struct CurrencyValue {
    int64_t scaled = 0;  // value x 10,000
    bool operator==(const CurrencyValue&) const = default;
};
struct DateValue {
    double days = 0;  // OLE date: days since 1899-12-30
    bool operator==(const DateValue&) const = default;
};
using ByteString = std::vector<uint8_t>;

class Variant {
  public:
    using Storage =
        std::variant<Empty, NullValue, bool, uint8_t, int16_t, int32_t, int64_t, uint64_t, float,
                     double, CurrencyValue, Decimal, DateValue, std::string, ByteString>;

    Variant() = default;
    Variant(Empty) {}
    Variant(NullValue v) : v_(v) {}
    Variant(bool v) : v_(v) {}
    Variant(uint8_t v) : v_(v) {}
    Variant(int16_t v) : v_(v) {}
    Variant(int32_t v) : v_(v) {}
    Variant(int64_t v) : v_(v) {}
    Variant(uint64_t v) : v_(v) {}
    Variant(float v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(CurrencyValue v) : v_(v) {}
    Variant(Decimal v) : v_(v) {}
    Variant(DateValue v) : v_(v) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(ByteString v) : v_(std::move(v)) {}

    static Variant null() { return Variant(NullValue{}); }

    bool isEmpty() const { return std::holds_alternative<Empty>(v_); }
    bool isNull() const { return std::holds_alternative<NullValue>(v_); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isBytes() const { return std::holds_alternative<ByteString>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    template <class T>
    bool holds() const {
        return std::holds_alternative<T>(v_);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(v_);
    }
    const Storage& storage() const { return v_; }

    // The value's text form: text as it is, numbers in plain decimal (floating point in the
    // shortest form that reads back the same), Boolean as "True"/"False", currency with its
    // significant decimals, dates as "YYYY-MM-DD HH:MM:SS" (the date alone at midnight, the time
    // alone on day 0), bytes as their raw bytes; empty and null give "".
    std::string toText() const;

    // Boolean reading of a variant: Booleans as they are, numbers non-zero, texts "True"/"False"
    // (any case) or a number; raises AdoError for anything else.
    bool toBool() const;

    // Equality as the variant comparison does it: a Boolean equals a number of the same truth
    // value; empty equals nothing but empty.
    bool equals(const Variant& other) const;

  private:
    Storage v_;
};

}  // namespace velunder::adox
