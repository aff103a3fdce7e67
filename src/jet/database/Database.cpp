/*
 * Opens a Jet database from a path or from bytes, loads its catalogue into memory and hands out
 * table definitions and row cursors. Opening reads the header, sets up decryption, checks the
 * password and page 2, then reads MSysObjects through the same tableDef() and rows() that callers
 * use later. A cursor walks the pages in the table's owned-pages map, decodes live slots and
 * follows overflow pointers into a second buffer. Cursors refer to the PageFile inside the
 * Database's state, so that state has to outlive them; moving the Database keeps it in place on
 * the heap.
 */
#include "jet/database/Database.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "common/AsciiCase.h"
#include "jet/database/ObjectTypes.h"
#include "jet/format/JetError.h"
#include "jet/page/DataPage.h"
#include "jet/page/UsageMap.h"
#include "jet/table/LongValue.h"
#include "jet/table/RowCodec.h"

namespace velunder::jet {

namespace {

// Bounds the chain that rowBytes() follows: two slots pointing at each other would otherwise keep
// it going for ever. Eight hops are followed, and a ninth raises an error.
constexpr unsigned kMaxOverflowHops = 8;

// A calculated column stores its result in the type its ResultType property names (a column
// type code), which may differ from the type in its descriptor: calcFieldTestV2010 keeps a
// Currency result in a column described as Double and a Decimal one in a Double.
void takeCalculatedResultType(ColumnDef& c) {
    if (!c.isCalculated()) {
        return;
    }
    const Property* p = findProperty(c.properties, "ResultType");
    if (!p) {
        return;
    }
    int64_t code = -1;
    if (const auto* b = std::get_if<uint8_t>(&p->value)) {
        code = *b;
    } else if (const auto* i = std::get_if<int16_t>(&p->value)) {
        code = *i;
    } else if (const auto* l = std::get_if<int32_t>(&p->value)) {
        code = *l;
    }
    // The range is tested before the cast to a byte: 261 would otherwise shrink to 5 and pass for
    // that type code. A code without type facts, or the Complex one, leaves the descriptor's type
    // in place.
    if (code > 0 && code < 256 && findTypeFacts(static_cast<uint8_t>(code)) &&
        code != static_cast<int64_t>(ColumnType::Complex)) {
        c.type = static_cast<ColumnType>(code);
    }
}

// Matches the exact alternative held, with no conversion between integer widths: an int16_t asked
// for as int32_t gives the fallback, as a null does.
template <typename T>
T valueOr(const Value& v, T fallback) {
    if (auto* p = std::get_if<T>(&v)) {
        return *p;
    }
    return fallback;
}

}  // namespace

// ----- RowCursor -----

struct RowCursor::Impl {
    // The decoder is built from the member table, since t has been moved from by then. Members are
    // initialised in the order they are declared, so table has to stay declared ahead of decoder.
    Impl(std::shared_ptr<const TableDef> t, const PageFile& f, const Format& fmt,
         const TextDecoder& text, bool countExact)
        : table(std::move(t)),
          file(f),
          format(fmt),
          decoder(*table, fmt, text),
          lv(f, fmt),
          exactCount(countExact) {}

    std::shared_ptr<const TableDef> table;
    const PageFile& file;
    const Format& format;
    RowDecoder decoder;
    LongValueReader lv;
    std::vector<uint32_t> pages;
    size_t nextPage = 0;
    uint32_t pageNo = 0;
    std::vector<uint8_t> page;
    // Holds the target page of an overflow pointer. It is separate from page so that the slots
    // still to be scanned there are not overwritten.
    std::vector<uint8_t> other;
    unsigned row = 0;
    unsigned rowCount = 0;
    RowPointer located;
    // User tables keep their row count exact; a scan that finds another number lost rows.
    bool exactCount;
    uint64_t live = 0;
    std::optional<FreePages> freePages;  // read when a listed page does not hold the table's rows

    std::string where(uint32_t p) const {
        return file.name() + ": table '" + table->name + "', page " + std::to_string(p);
    }
    std::string where(uint32_t p, unsigned r) const {
        return where(p) + " row " + std::to_string(r);
    }
    // A fault of the table's pages, blamed on page `p`.
    [[noreturn]] void damaged(uint32_t p, const std::string& text) const {
        throw JetError(JetErrorKind::Damaged, text, p);
    }

    // Tells whether a listed page was given back. A first byte other than 0 settles it as no
    // without touching the global map, which is read at the first page that needs it and then
    // kept.
    bool freed(uint32_t p, std::span<const uint8_t> bytes) {
        if (bytes.empty() || bytes[0] != 0) {
            return false;
        }
        if (!freePages) {
            try {
                freePages.emplace(file, format);
            } catch (const JetError& e) {
                damaged(p, where(p) + ": the table's owned-pages map lists " + describePage(bytes) +
                               ", and the global map that would tell whether it was given back "
                               "is unreadable: " +
                               e.what());
            }
        }
        return freePages->isFreed(p, bytes);
    }

    bool loadNextPage() {
        while (nextPage < pages.size()) {
            pageNo = pages[nextPage++];
            file.readPage(pageNo, page);
            if (page[0] != kPageTypeData || dataPageOwner(page) != table->tdefPage) {
                // Another engine that gives a page back wipes its type and marks it free in the
                // global map, but may leave it in the table's map; it holds no rows. Any other
                // page here means rows that cannot be read.
                if (freed(pageNo, page)) {
                    continue;
                }
                damaged(pageNo, where(pageNo) +
                                    ": the table's owned-pages map lists it as one of "
                                    "its data pages, but it is " +
                                    describePage(page));
            }
            rowCount = dataPageRowCount(format, page);
            // Each row takes a 2-byte entry in the page's row table from firstRowAt on, so the
            // count is checked against the page's size before a slot is looked up.
            if (rowCount > Format::kMaxRowsPerPage ||
                format.dataPage.firstRowAt + 2 * rowCount > page.size()) {
                damaged(pageNo, where(pageNo) + ": " + std::to_string(rowCount) +
                                    " rows cannot fit a page");
            }
            row = 0;
            return true;
        }
        // Fewer rows than counted means rows were lost. More is what Access itself leaves at
        // times (calcFieldTestV2010 counts 3 and holds 4 rows every reader shows): all are read.
        if (exactCount && live < table->rowCount) {
            throw JetError(JetErrorKind::Damaged,
                           file.name() + ": table '" + table->name + "': the definition counts " +
                               std::to_string(table->rowCount) + " rows, its pages hold " +
                               std::to_string(live) + " rows");
        }
        return false;
    }

    // The bytes of the live row at (pageNo, r) of `page`, following overflow pointers.
    std::span<const uint8_t> rowBytes(unsigned r, const RowSlot& first) {
        // The result points into page or other and holds until that buffer is read into again, so
        // next() decodes it at once.
        std::span<const uint8_t> bytes(page.data() + first.start, first.length());
        uint32_t p = pageNo;
        unsigned rr = r;
        RowSlot s = first;
        for (unsigned hop = 0; s.overflow; ++hop) {
            if (hop == kMaxOverflowHops) {
                damaged(pageNo, where(pageNo, r) + ": overflow pointers go on for more than " +
                                    std::to_string(kMaxOverflowHops) + " hops");
            }
            if (bytes.size() < 4) {
                damaged(p, where(p, rr) + ": overflow row is shorter than its 4-byte pointer");
            }
            // The pointer is taken out before readPage(), because after the first hop bytes lies
            // inside other, which that call refills.
            RowPointer to = RowPointer::fromRaw(le32(bytes.data()));
            file.readPage(to.page, other);
            if (other[0] != kPageTypeData || dataPageOwner(other) != table->tdefPage) {
                damaged(p, where(p, rr) + ": overflow pointer leads to page " +
                               std::to_string(to.page) + ", which is " + describePage(other));
            }
            s = dataPageRow(format, other, to.page, to.row);
            // A target marked deleted is still accepted as long as it holds bytes. The scan in
            // next() passes over such a slot, so the row comes out once, through its pointer.
            if (s.start == s.end && s.deleted) {
                damaged(p, where(p, rr) + ": overflow pointer leads to an empty slot");
            }
            p = to.page;
            rr = to.row;
            bytes = std::span<const uint8_t>(other.data() + s.start, s.length());
        }
        // Set before decoding, and names the slot the bytes came from: for a row without overflow
        // that is its own page and slot.
        located = RowPointer{p, static_cast<uint8_t>(rr)};
        return bytes;
    }

    bool next(std::vector<Value>& out) {
        for (;;) {
            if (row >= rowCount) {
                if (!loadNextPage()) {
                    return false;
                }
                continue;
            }
            // The slot is stepped over before decoding, so a call after a failed row goes on with
            // the one behind it.
            unsigned r = row++;
            try {
                RowSlot s = dataPageRow(format, page, pageNo, r);
                if (s.deleted) {
                    continue;
                }
                decoder.decode(rowBytes(r, s), lv, out);
            } catch (const JetError& e) {
                std::string msg = e.what();
                // A message that already begins with the file and table, such as one from
                // damaged(), passes unchanged; others get the page and row put in front.
                if (msg.rfind(file.name() + ": table '", 0) == 0) {
                    throw;
                }
                throw JetError(e, where(pageNo, r) + ": " + msg);
            }
            ++live;
            return true;
        }
    }
};

RowCursor::RowCursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RowCursor::RowCursor(RowCursor&&) noexcept = default;
RowCursor& RowCursor::operator=(RowCursor&&) noexcept = default;
RowCursor::~RowCursor() = default;

bool RowCursor::next(std::vector<Value>& row) {
    return impl_->next(row);
}

const TableDef& RowCursor::table() const {
    return *impl_->table;
}

RowPointer RowCursor::location() const {
    return impl_->located;
}

// ----- Database -----

struct Database::Impl {
    // The text decoder is built from the member header, h having been moved from, so header has to
    // stay declared before text.
    Impl(PageFile f, Header h)
        : file(std::move(f)),
          header(std::move(h)),
          text(header.format().has.unicodeText, header.codePage) {}
    PageFile file;
    Header header;
    TextDecoder text;
    std::vector<CatalogEntry> catalog;
    std::optional<std::string> officePassword;
};

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Database Database::open(const std::string& path, const OpenOptions& options) {
    return openFile(PageFile::openFile(path), options);
}

Database Database::openBytes(std::span<const uint8_t> bytes, const OpenOptions& options) {
    return openFile(PageFile::fromBytes(bytes), options);
}

Database Database::openFile(PageFile file, const OpenOptions& options) {
    // Copied now because file is moved into Impl further down, while the handler at the end still
    // needs the name.
    const std::string name = file.name();
    const std::string named = name + ": ";
    try {
        HeaderPage first = readHeaderPage(file);
        Header& h = first.header;
        // With a key of 0 no decryptor is set. Otherwise it has to be in place before page 2 is
        // read below.
        if (h.encryptionKey != 0) {
            file.setDecryptor(openPageDecryptor(first.bytes, options.password, name));
        }
        if (h.hasPassword) {
            if (!options.password) {
                throw JetError(
                    JetErrorKind::PasswordNeeded,
                    "the database is protected by a password; set VELUNDER_ACCESS_PASSWORD");
            }
            if (*options.password != h.password) {
                throw JetError(JetErrorKind::PasswordWrong,
                               "the database password given in VELUNDER_ACCESS_PASSWORD is wrong");
            }
        }
        file.setPageSize(h.format().pageSize);
        if (file.pageCount() <= kCatalogTdefPage) {
            throw JetError(JetErrorKind::Damaged, "the file has " +
                                                      std::to_string(file.pageCount()) +
                                                      " pages, too few for a catalogue");
        }
        if (const std::string_view sig = h.format().tdef.pageSignature; !sig.empty()) {
            // Jet 1.x/2.x files share the version byte of the oldest version we read but not
            // the signature of its table definitions.
            std::vector<uint8_t> mark;
            file.readPage(kCatalogTdefPage, mark);
            const bool isTableDef =
                mark[0] == kPageTypeTableDef &&
                sig == std::string_view(reinterpret_cast<char*>(mark.data() + 2), 2);
            // After decryption a mismatch points to a bad key or page, so this case comes before
            // the one that takes the file for an older format.
            if (!isTableDef && file.decryptor()) {
                throw JetError(JetErrorKind::Damaged,
                               "page 2 does not decrypt to a table definition (" +
                                   file.decryptor()->scheme() +
                                   "): the header's encryption key or the pages are damaged",
                               kCatalogTdefPage);
            }
            if (!isTableDef) {
                throw JetError(JetErrorKind::Unsupported,
                               std::string("page 2 is not a ") + h.format().name +
                                   " table definition; Jet 1.x/2.x files (Access 1.x/2.0) are not "
                                   "supported");
            }
        }
        const bool office = file.decryptor() && h.format().has.officeEncryption;
        auto impl = std::make_unique<Impl>(std::move(file), std::move(h));
        if (office) {
            impl->officePassword = options.password;
        }
        // From here tableDef() and rows() can work on the Database, although its catalogue is
        // still empty. For that reason rows() does not see MSysObjects as a user table and leaves
        // its row count unchecked.
        Database db(std::move(impl));

        // The catalogue is itself a table whose definition sits on page 2.
        CatalogEntry self;
        self.id = kCatalogTdefPage;
        self.name = "MSysObjects";
        self.type = kObjTable;
        self.kind = ObjectKind::SystemTable;
        TableDef sys = db.tableDef(self);
        // Positions of the columns in the order of the list: at[0] is Id and at[5] is LvProp. They
        // are looked up by name, so the columns' order in the file does not matter.
        std::vector<int> at;
        for (const char* col : {"Id", "ParentId", "Name", "Type", "Flags", "LvProp"}) {
            auto it = std::find_if(sys.columns.begin(), sys.columns.end(),
                                   [&](const ColumnDef& c) { return c.name == col; });
            if (it == sys.columns.end()) {
                throw JetError(std::string("the catalogue MSysObjects has no column ") + col);
            }
            at.push_back(static_cast<int>(it - sys.columns.begin()));
        }
        RowCursor cur = db.rows(sys);
        std::vector<Value> row;
        std::vector<std::pair<uint32_t, CatalogEntry>> placed;
        while (cur.next(row)) {
            CatalogEntry e;
            e.id = valueOr<int32_t>(row[at[0]], 0);
            e.parentId = valueOr<int32_t>(row[at[1]], 0);
            e.name = valueOr<std::string>(row[at[2]], "");
            e.type = valueOr<int16_t>(row[at[3]], 0);
            e.flags = static_cast<uint32_t>(valueOr<int32_t>(row[at[4]], 0));
            e.lvProp = valueOr<Bytes>(row[at[5]], {});
            e.kind = classifyObject(e.type, e.flags);
            RowPointer at = cur.location();
            if (!objectTypeName(e.type)) {
                throw JetError("the catalogue (MSysObjects) row at page " +
                               std::to_string(at.page) + " row " + std::to_string(at.row) +
                               ", object '" + e.name + "' (id " + std::to_string(e.id) +
                               "), has type " + std::to_string(e.type) +
                               ", which no Access object has: the catalogue is damaged, and "
                               "what the row describes cannot be told");
            }
            // The key orders by page, then slot: page 5 slot 3 gives 1283, and page 5 slot 255
            // gives 1535, just under the 1536 of page 6 slot 0.
            placed.emplace_back((at.page << 8) | at.row, std::move(e));
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [key, e] : placed) {
            db.impl_->catalog.push_back(std::move(e));
        }
        return db;
    } catch (const JetError& e) {
        // The file name is added once: a message that already starts with it, as those of
        // tableDef() and rows() do, is passed on as it is.
        if (std::string_view(e.what()).starts_with(named)) {
            throw;
        }
        throw JetError(e, named + e.what());
    }
}

const Header& Database::header() const {
    return impl_->header;
}

std::string Database::formatName() const {
    return impl_->header.format().name;
}

const std::optional<std::string>& Database::officePassword() const {
    return impl_->officePassword;
}

const PageFile& Database::file() const {
    return impl_->file;
}

const TextDecoder& Database::text() const {
    return impl_->text;
}

const std::vector<CatalogEntry>& Database::catalog() const {
    return impl_->catalog;
}

std::vector<std::string> Database::tableNames() const {
    std::vector<std::string> out;
    for (const auto& e : impl_->catalog) {
        if (e.kind == ObjectKind::Table) {
            out.push_back(e.name);
        }
    }
    return out;
}

std::vector<std::string> Database::queryNames() const {
    std::vector<std::string> out;
    for (const auto& e : impl_->catalog) {
        if (e.kind == ObjectKind::Query) {
            out.push_back(e.name);
        }
    }
    return out;
}

// An exact match returns at once even if a looser one came earlier; otherwise the first loose
// match wins. With orders and then Orders in the catalogue, Orders finds the second and ORDERS the
// first. The pointer leads into the catalogue and is null when nothing matches.
const CatalogEntry* Database::findTable(const std::string& name) const {
    const CatalogEntry* loose = nullptr;
    for (const auto& e : impl_->catalog) {
        if (e.kind != ObjectKind::Table && e.kind != ObjectKind::SystemTable) {
            continue;
        }
        if (e.name == name) {
            return &e;
        }
        if (!loose && sameIgnoringAsciiCase(e.name, name)) {
            loose = &e;
        }
    }
    return loose;
}

TableDef Database::tableDef(const std::string& name) const {
    const CatalogEntry* e = findTable(name);
    if (!e) {
        throw JetError(impl_->file.name() + ": no table named '" + name + "'");
    }
    return tableDef(*e);
}

TableDef Database::tableDef(const CatalogEntry& e) const {
    const std::string what = impl_->file.name() + ": table '" + e.name + "'";
    // A table's id is the number of its definition page. Negative ids are refused before the cast
    // that would turn them into huge page numbers, and 0 is refused too; in a file of 100 pages, 1
    // to 99 pass.
    if (e.id <= 0 || static_cast<uint32_t>(e.id) >= impl_->file.pageCount()) {
        throw JetError(what + ": its definition page " + std::to_string(e.id) +
                       " is outside the file (" + std::to_string(impl_->file.pageCount()) +
                       " pages)");
    }
    try {
        TableDef t = readTableDef(impl_->file, format(), impl_->text, static_cast<uint32_t>(e.id));
        t.name = e.name;
        // Properties come with the catalogue entry and are matched to columns by exact name.
        // Columns not listed there are left as they were read.
        if (!e.lvProp.empty()) {
            ObjectProperties props = parseProperties(e.lvProp, impl_->text);
            t.properties = std::move(props.object);
            for (auto& c : t.columns) {
                auto it = props.columns.find(c.name);
                if (it != props.columns.end()) {
                    c.properties = it->second;
                }
            }
        }
        // Has to follow the properties step, since the result type is looked up in each column's
        // properties.
        for (auto& c : t.columns) {
            takeCalculatedResultType(c);
        }
        return t;
    } catch (const JetError& err) {
        throw JetError(what + ": " + err.what());
    }
}

RowCursor Database::rows(const std::string& name) const {
    return rows(tableDef(name));
}

RowCursor Database::rows(const TableDef& table) const {
    // The cursor gets its own copy of the definition, so the caller's may go away during the scan.
    auto shared = std::make_shared<const TableDef>(table);
    // True when the catalogue lists the table's definition page as a user table; the cursor then
    // holds the scan to the definition's row count.
    bool userTable = false;
    for (const auto& e : impl_->catalog) {
        userTable = userTable ||
                    (e.kind == ObjectKind::Table && e.id == static_cast<int32_t>(table.tdefPage));
    }
    auto impl =
        std::make_unique<RowCursor::Impl>(shared, impl_->file, format(), impl_->text, userTable);
    const std::string what = impl_->file.name() + ": table '" + table.name + "'";
    UsageMap owned;
    try {
        owned = readUsageMap(impl_->file, format(), table.ownedMap);
    } catch (const JetError& err) {
        throw JetError(err, what + ": owned-pages map: " + err.what());
    }
    // Refused before the first row, so a caller does not get part of a truncated table. With three
    // such pages starting at 120, the message says page 120 and 2 more.
    if (owned.pagesBeyondEnd > 0) {
        throw JetError(JetErrorKind::Damaged,
                       what + ": its owned-pages map lists page " +
                           std::to_string(owned.firstPageBeyondEnd) +
                           (owned.pagesBeyondEnd > 1
                                ? " and " + std::to_string(owned.pagesBeyondEnd - 1) + " more"
                                : std::string()) +
                           " past the end of the file (" + std::to_string(impl_->file.pageCount()) +
                           " pages): the file is cut short",
                       owned.firstPageBeyondEnd);
    }
    impl->pages = std::move(owned.pages);
    return RowCursor(std::move(impl));
}

}  // namespace velunder::jet
