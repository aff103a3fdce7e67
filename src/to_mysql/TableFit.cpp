#include "to_mysql/TableFit.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "common/AsciiCase.h"
#include "common/Utf8.h"
#include "jet/api/Values.h"
#include "mysql/Quote.h"

namespace velunder {

namespace {

// The server's limits, in bytes. The key limits count the key's data only (no length or null
// bytes): MyISAM refuses a key of 1,001 bytes and takes one of 1,000, InnoDB (16 KB pages, the
// DYNAMIC row format) the same at 3,072. Every table type refuses a row whose columns, counted
// at their largest with blobs and text as their pointers, take more than 65,535 bytes. InnoDB's
// strict check refuses a table whose longest possible row does not fit half a page (8,126
// bytes), counting a column that can be stored apart from the row (text, blob, a varchar of more
// than 255 bytes) as its 20-byte pointer.
constexpr int kMyIsamKey = 1000;
constexpr int kInnoDbKey = 3072;
constexpr int kRow = 65535;
constexpr int kInnoDbRow = 8126;
constexpr int kInnoDbPointer = 20;
// A text column's size in the row: a pointer and a two-byte length.
constexpr int kTextInRow = 10;

int width(TextCharset c) {
    switch (c) {
        case TextCharset::Utf8mb4:
            return 4;
        case TextCharset::Utf8mb3:
            return 3;
        case TextCharset::Latin1:
            return 1;
    }
    return 4;
}

const char* charsetName(TextCharset c) {
    switch (c) {
        case TextCharset::Utf8mb4:
            return "utf8mb4";
        case TextCharset::Utf8mb3:
            return "utf8mb3";
        case TextCharset::Latin1:
            return "latin1";
    }
    return "utf8mb4";
}

// Whether MySQL's latin1 has a code point: it is code page 1252, and keeps the five bytes 1252
// leaves unassigned as the control characters of the same number, as the engine's table does.
bool inLatin1(char32_t cp) {
    return jet::cp1252Byte(cp) >= 0;
}

class Fitter {
  public:
    Fitter(const std::vector<FitColumn>& columns, const std::vector<FitKey>& keys,
           const std::string& tableType, const CharsetCheck& holds)
        : columns_(columns), keys_(keys), holds_(holds) {
        const std::string type = asciiLowerCase(tableType);
        if (type == "myisam") {
            keyLimit_ = kMyIsamKey;
            typeName_ = "MyISAM";
        } else if (type == "innodb") {
            keyLimit_ = kInnoDbKey;
            typeName_ = "InnoDB";
            innoDb_ = true;
        }
        for (const FitColumn& c : columns_) {
            byName_.emplace(asciiLowerCase(c.name), &c);
        }
    }

    TableFit run() {
        if (keyLimit_) {
            for (const FitKey& k : keys_) {
                if (k.primary || k.unique) {
                    fitConstraint(k);
                }
            }
            noteCharsets();
            for (const FitKey& k : keys_) {
                if (!k.primary && !k.unique) {
                    fitPlainKey(k);
                }
            }
        }
        fitRow();
        if (innoDb_) {
            const int inRow = innoDbRowBytes();
            if (inRow > kInnoDbRow) {
                fit_.relaxInnoDbStrict = true;
                fit_.notes.push_back(
                    "InnoDB's strict check is relaxed for this statement alone: in utf8mb4 the "
                    "longest row the columns allow takes " +
                    std::to_string(inRow) + " bytes, more than the " + std::to_string(kInnoDbRow) +
                    " bytes InnoDB keeps a row in, which the check refuses in advance; the rows "
                    "are checked as they are stored instead, and only one that does not fit is "
                    "refused");
            }
        }
        return fit_;
    }

  private:
    const FitColumn* column(const std::string& name) const {
        auto it = byName_.find(asciiLowerCase(name));
        return it == byName_.end() ? nullptr : it->second;
    }

    TextCharset charset(const FitColumn& c) const {
        auto it = fit_.charsets.find(c.name);
        return it == fit_.charsets.end() ? TextCharset::Utf8mb4 : it->second;
    }

    int textBytes(const FitColumn& c) const { return c.chars * width(charset(c)); }

    int rowBytes(const FitColumn& c) const {
        if (fit_.asText.count(c.name)) {
            return kTextInRow;
        }
        if (!c.isText()) {
            return c.bytes;
        }
        const int b = textBytes(c);
        return c.fixedChars ? b : b + (b > 255 ? 2 : 1);
    }

    int rowTotal() const {
        int total = 0, nullable = 0;
        for (const FitColumn& c : columns_) {
            total += rowBytes(c);
            nullable += c.nullable;
        }
        return total + (nullable + 7) / 8;
    }

    // InnoDB's own count of a row at its largest: the record header, the null bits, the
    // transaction and rollback fields, a row ID when there is no primary key, and the columns,
    // those that can be stored apart as their pointer.
    int innoDbRowBytes() const {
        int total = 5 + 6 + 7, nullable = 0;
        const bool primary =
            std::any_of(keys_.begin(), keys_.end(), [](const FitKey& k) { return k.primary; });
        total += primary ? 0 : 6;
        for (const FitColumn& c : columns_) {
            nullable += c.nullable;
            if (c.apart || fit_.asText.count(c.name)) {
                total += kInnoDbPointer + 2;
            } else if (!c.isText()) {
                total += c.bytes;
            } else {
                const int b = textBytes(c);
                if (c.fixedChars && width(charset(c)) == 1) {
                    total += b;
                } else {
                    total += b > 255 ? kInnoDbPointer + 2 : b + 1;
                }
            }
        }
        return total + (nullable + 7) / 8;
    }

    int partBytes(const FitKey& k, const FitColumn& c) const {
        if (c.apart) {
            return 0;  // a text or blob column cannot be a key part at all; the server says so
        }
        if (!c.isText()) {
            return c.bytes;
        }
        int chars = c.chars;
        if (auto p = fit_.prefixes.find(k.name); p != fit_.prefixes.end()) {
            if (auto q = p->second.find(c.name); q != p->second.end()) {
                chars = q->second;
            }
        }
        return chars * width(charset(c));
    }

    int keyTotal(const FitKey& k) const {
        int total = 0;
        for (const std::string& name : k.columns) {
            if (const FitColumn* c = column(name)) {
                total += partBytes(k, *c);
            }
        }
        return total;
    }

    std::string keyName(const FitKey& k) const {
        return k.primary ? "the primary key" : "the key " + mysql::quoteIdentifier(k.name);
    }

    std::string tooLong(const FitKey& k, int bytes) const { return keyName(k) + wouldTake(bytes); }

    std::string wouldTake(int bytes) const {
        return " would take " + std::to_string(bytes) + " bytes in utf8mb4, more than the " +
               std::to_string(*keyLimit_) + " bytes a " + typeName_ + " key may hold";
    }

    // The text columns of a key, most bytes first.
    std::vector<const FitColumn*> textParts(const FitKey& k) const {
        std::vector<const FitColumn*> parts;
        for (const std::string& name : k.columns) {
            const FitColumn* c = column(name);
            if (c && c->isText() && !c->apart &&
                std::find(parts.begin(), parts.end(), c) == parts.end()) {
                parts.push_back(c);
            }
        }
        std::stable_sort(parts.begin(), parts.end(), [&](const FitColumn* a, const FitColumn* b) {
            return partBytes(k, *a) > partBytes(k, *b);
        });
        return parts;
    }

    // A primary or unique key compares whole values, so it keeps them whole: its text columns
    // move to a narrower character set, one at a time, where every value of the column is one of
    // its characters (utf8mb3 first, which compares as utf8mb4 does, then latin1).
    void fitConstraint(const FitKey& k) {
        const int before = keyTotal(k);
        if (before <= *keyLimit_) {
            return;
        }
        for (TextCharset level : {TextCharset::Utf8mb3, TextCharset::Latin1}) {
            for (const FitColumn* c : textParts(k)) {
                if (keyTotal(k) <= *keyLimit_) {
                    break;
                }
                if (width(charset(*c)) > width(level) && holds_(c->name, level)) {
                    const bool first = !fit_.charsets.count(c->name);
                    fit_.charsets[c->name] = level;
                    if (first) {
                        narrowedFor_[c->name] = tooLong(k, before);
                    }
                }
            }
        }
        if (keyTotal(k) > *keyLimit_) {
            auto parts = textParts(k);
            const FitColumn* worst = parts.empty() ? column(k.columns.front()) : parts.front();
            std::string why =
                parts.empty()
                    ? ""
                    : ", and its values have characters that no narrower character set than " +
                          std::string(charsetName(charset(*worst))) + " holds";
            if (!parts.empty() && charset(*worst) == TextCharset::Latin1) {
                why = ", even at one byte a character";
            }
            throw ServerLimitError("column " +
                                   mysql::quoteIdentifier(worst ? worst->name : k.name) + ": " +
                                   tooLong(k, before) + why);
        }
    }

    void noteCharsets() {
        for (const FitColumn& c : columns_) {
            if (auto it = narrowedFor_.find(c.name); it != narrowedFor_.end()) {
                const TextCharset cs = charset(c);
                fit_.notes.push_back("column " + mysql::quoteIdentifier(c.name) + " is " +
                                     charsetName(cs) + ", not utf8mb4: " + it->second + ", and " +
                                     charsetName(cs) +
                                     " holds every character of the column's values");
            }
        }
    }

    // A plain key only finds rows, which the first characters of a value do as well: its longest
    // text columns are indexed over a prefix, and the columns keep their character set.
    void fitPlainKey(const FitKey& k) {
        const int before = keyTotal(k);
        if (before <= *keyLimit_) {
            return;
        }
        while (keyTotal(k) > *keyLimit_) {
            auto parts = textParts(k);
            const FitColumn* c = parts.empty() ? nullptr : parts.front();
            const int w = c ? width(charset(*c)) : 1;
            const int chars = c ? partBytes(k, *c) / w : 0;
            if (chars <= 1) {
                throw ServerLimitError(
                    "column " + mysql::quoteIdentifier(c ? c->name : k.columns.front()) + ": " +
                    tooLong(k, before) + ", even with one character of each text column");
            }
            const int excess = keyTotal(k) - *keyLimit_;
            fit_.prefixes[k.name][c->name] = std::max(1, chars - (excess + w - 1) / w);
        }
        std::string parts;
        for (const auto& [name, chars] : fit_.prefixes[k.name]) {
            parts += (parts.empty() ? "" : ", ") + std::string("the first ") +
                     std::to_string(chars) + " characters of " + mysql::quoteIdentifier(name);
        }
        fit_.notes.push_back("key " + mysql::quoteIdentifier(k.name) + " indexes " + parts +
                             ": over whole values it" + wouldTake(before) +
                             ", and a key that only finds rows serves as well over a prefix");
    }

    // Every table type: the row at its largest fits 65,535 bytes. varchar columns outside the
    // keys become text, which holds the same values apart from the row, most bytes first and
    // those without a default first (some servers take no default for text).
    void fitRow() {
        const int before = rowTotal();
        if (before <= kRow) {
            return;
        }
        std::vector<const FitColumn*> candidates;
        for (const FitColumn& c : columns_) {
            if (c.isText() && !c.fixedChars && !c.apart && !inKey(c)) {
                candidates.push_back(&c);
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const FitColumn* a, const FitColumn* b) {
                             if (a->hasDefault != b->hasDefault) {
                                 return !a->hasDefault;
                             }
                             return textBytes(*a) > textBytes(*b);
                         });
        std::string names;
        for (const FitColumn* c : candidates) {
            if (rowTotal() <= kRow) {
                break;
            }
            fit_.asText.insert(c->name);
            names += (names.empty() ? "" : ", ") + mysql::quoteIdentifier(c->name);
        }
        const std::string why = "in utf8mb4 a row of the table could take " +
                                std::to_string(before) + " bytes, more than the " +
                                std::to_string(kRow) + " bytes the server allows a row";
        if (rowTotal() > kRow) {
            const FitColumn* widest = nullptr;
            for (const FitColumn& c : columns_) {
                if (!fit_.asText.count(c.name) && (!widest || rowBytes(c) > rowBytes(*widest))) {
                    widest = &c;
                }
            }
            throw ServerLimitError("column " + mysql::quoteIdentifier(widest ? widest->name : "") +
                                   ": " + why +
                                   ", even with every text column outside the keys as text");
        }
        fit_.notes.push_back("columns " + names + " are text, not varchar: " + why +
                             ", and text holds the same values apart from the row");
    }

    bool inKey(const FitColumn& c) const {
        for (const FitKey& k : keys_) {
            for (const std::string& name : k.columns) {
                if (column(name) == &c) {
                    return true;
                }
            }
        }
        return false;
    }

    const std::vector<FitColumn>& columns_;
    const std::vector<FitKey>& keys_;
    const CharsetCheck& holds_;
    std::map<std::string, const FitColumn*> byName_;
    std::optional<int> keyLimit_;
    std::string typeName_;
    bool innoDb_ = false;
    std::map<std::string, std::string> narrowedFor_;  // column: the key that made it narrower
    TableFit fit_;
};

}  // namespace

TextCharset narrowestCharset(std::string_view utf8) {
    TextCharset needed = TextCharset::Latin1;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (decodeUtf8(utf8, i, cp) != Utf8Fault::None) {
            cp = static_cast<unsigned char>(utf8[i++]);  // not UTF-8: the byte alone
        }
        if (cp >= 0x10000) {
            return TextCharset::Utf8mb4;
        }
        if (!inLatin1(cp)) {
            needed = TextCharset::Utf8mb3;
        }
    }
    return needed;
}

TableFit fitTable(const std::vector<FitColumn>& columns, const std::vector<FitKey>& keys,
                  const std::string& tableType, const CharsetCheck& holds) {
    return Fitter(columns, keys, tableType, holds).run();
}

}  // namespace velunder
