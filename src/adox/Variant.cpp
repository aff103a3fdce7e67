#include "adox/Variant.h"

#include <cmath>

#include "adox/AdoError.h"
#include "common/AsciiCase.h"
#include "common/NumberText.h"
#include "common/OleDate.h"

namespace velunder::adox {

namespace {

std::string dateText(double days) {
    auto c = fromOleDate(days);
    if (!c) {
        return numberText(days);
    }
    std::string full = formatDateTime(*c);
    if (days == std::trunc(days)) {
        return full.substr(0, 10);  // a date alone
    }
    if (std::fabs(days) < 1.0 && days >= 0) {
        return full.substr(11);  // a time alone
    }
    return full;
}

}  // namespace

std::string Variant::toText() const {
    struct Visitor {
        std::string operator()(Empty) const { return {}; }
        std::string operator()(NullValue) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(uint8_t v) const { return std::to_string(v); }
        std::string operator()(int16_t v) const { return std::to_string(v); }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(uint64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return numberText(v); }
        std::string operator()(double v) const { return numberText(v); }
        std::string operator()(const CurrencyValue& c) const {
            std::string s = Decimal::fromInt64(c.scaled, 4).toString();
            // Currency prints its significant decimals only, as 1.5 rather than 1.5000.
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
            return s;
        }
        std::string operator()(const Decimal& d) const { return d.toString(); }
        std::string operator()(const DateValue& d) const { return dateText(d.days); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const ByteString& b) const {
            return std::string(b.begin(), b.end());
        }
    };
    return std::visit(Visitor{}, v_);
}

bool Variant::toBool() const {
    struct Visitor {
        bool operator()(Empty) const { throw AdoError("Invalid variant type conversion"); }
        bool operator()(NullValue) const { throw AdoError("Invalid use of Null"); }
        bool operator()(bool b) const { return b; }
        bool operator()(const CurrencyValue& c) const { return c.scaled != 0; }
        bool operator()(const Decimal& d) const { return !d.isZero(); }
        bool operator()(const DateValue& d) const { return d.days != 0; }
        bool operator()(const std::string& s) const {
            const std::string l = asciiLowerCase(s);
            if (l == "true" || l == "yes" || l == "on")
                return true;
            if (l == "false" || l == "no" || l == "off")
                return false;
            if (auto d = Decimal::parse(s))
                return !d->isZero();
            throw AdoError("Could not convert variant of type (String) into type (Boolean)");
        }
        bool operator()(const ByteString&) const {
            throw AdoError("Could not convert variant of type (Array Byte) into type (Boolean)");
        }
        bool operator()(float v) const { return v != 0; }
        bool operator()(double v) const { return v != 0; }
        bool operator()(uint8_t v) const { return v != 0; }
        bool operator()(int16_t v) const { return v != 0; }
        bool operator()(int32_t v) const { return v != 0; }
        bool operator()(int64_t v) const { return v != 0; }
        bool operator()(uint64_t v) const { return v != 0; }
    };
    return std::visit(Visitor{}, v_);
}

bool Variant::equals(const Variant& other) const {
    if (isEmpty() || other.isEmpty())
        return isEmpty() && other.isEmpty();
    if (isNull() || other.isNull())
        return isNull() && other.isNull();
    if (isBool() || other.isBool()) {
        try {
            return toBool() == other.toBool();
        } catch (const AdoError&) {
            return false;
        }
    }
    return toText() == other.toText();
}

}  // namespace velunder::adox
