#include "jet/write/DatabaseWriter.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "common/AsciiCase.h"
#include "common/OleDate.h"
#include "jet/format/JetError.h"
#include "jet/page/DataPageBuilder.h"
#include "jet/page/HeaderWriter.h"
#include "jet/page/PageSink.h"
#include "jet/page/UsageMapWriter.h"
#include "jet/sort/IndexKeys.h"
#include "jet/text/TextEncoder.h"
#include "jet/write/PropertyWriter.h"
#include "jet/write/RelationshipSet.h"
#include "jet/write/SystemCatalog.h"
#include "jet/write/TableAppender.h"

namespace velunder::jet {

namespace {

// Pages of a fresh file, as ADOX lays them out: the header, the global map, the four system
// table definitions, the page of usage-map rows, the roots of the seven catalogue indexes and
// the first data pages of MSysObjects and MSysACEs.
constexpr uint32_t kHeaderPage = 0;
constexpr uint32_t kGlobalMapPage = 1;
constexpr uint32_t kFirstSystemTdef = 2;
constexpr uint32_t kUsageMapRowsPage = 6;
constexpr std::array<uint32_t, 7> kCatalogIndexRoots{7, 8, 9, 10, 11, 12, 13};
constexpr uint32_t kObjectsDataPage = 14;
constexpr uint32_t kAcesDataPage = 15;
constexpr uint32_t kFreshPages = 16;

// Owner field of the global map's page.
constexpr uint32_t kGlobalMapPageOwner = 1;
// Pages kept for the catalogue work of close() besides what each table needs.
constexpr uint32_t kBaseReserve = 64;
// Index entry bytes a table may collect between two updates of the reserve.
constexpr uint64_t kReserveStepBytes = 4096;

// Files of Access 2007 and later keep a database password only as the Office encryption of
// their pages, with keys of their own; older files keep it in the header.
std::unique_ptr<PageEncryptor> newEncryptor(const Format& format, const std::string& password) {
    if (!format.has.officeEncryption || password.empty()) {
        return nullptr;
    }
    return std::make_unique<PageEncryptor>(password);
}

double oleNow() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // The local date and time, as Access stores them (a leap second counts as the one before).
    const CivilDateTime now{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
    return toOleDate(now).value_or(0.0);
}

template <typename T>
T valueOr(const Value& v, T fallback) {
    const T* x = std::get_if<T>(&v);
    return x ? *x : fallback;
}

// The index key budget: the writer's option, else the setting.
size_t indexMemoryOf(const WriterOptions& options) {
    return options.indexMemory != 0 ? options.indexMemory : keyMemorySetting();
}

// A catalogue table's indexes, each its own logical index numbered as the real one; the fixed
// catalogue tables place their roots on the pages given, the others where the builder puts them.
void addCatalogIndexes(TableAppender& app, std::vector<IndexBuild>& indexes,
                       std::span<const uint32_t> roots) {
    for (size_t i = 0; i < indexes.size(); ++i) {
        LogicalIndexDef li;
        li.name = indexes[i].name;
        li.type = indexes[i].logicalType;
        li.number = uint32_t(app.indexes().size());
        li.realIndex = li.number;
        app.addIndex(std::move(indexes[i]), i < roots.size() ? roots[i] : 0);
        app.addLogicalIndex(li);
    }
}

}  // namespace

class DatabaseWriter::Impl {
  public:
    Impl(const std::filesystem::path& path, JetVersion version, WriterOptions options)
        : final_(path),
          format_(&Format::of(version)),
          encryptor_(newEncryptor(*format_, options.password)),
          header_(buildHeaderPage(*format_, encryptor_ ? std::string() : options.password,
                                  encryptor_.get())),
          clock_(options.clock ? std::move(options.clock) : oleNow),
          budget_(indexMemoryOf(options), path),
          sink_(path, *format_),
          relationships_(*format_) {
        sink_.setEncryptor(encryptor_.get());
        if (options.maxPages != 0) {
            sink_.setMaxPages(std::min(options.maxPages, format_->maxPages));
        }
        for (uint32_t p = 0; p < kFreshPages; ++p) {
            sink_.allocate();
        }
        size_t root = 0;
        for (int t = 0; t < kSystemTableCount; ++t) {
            SystemTableDef def = systemTableDef(SystemTable(t), *format_);
            auto app = std::make_unique<TableAppender>(sink_, std::move(def.layout),
                                                       kFirstSystemTdef + uint32_t(t), &budget_);
            const std::span<const uint32_t> roots(kCatalogIndexRoots.data() + root,
                                                  def.indexes.size());
            root += def.indexes.size();
            addCatalogIndexes(*app, def.indexes, roots);
            system_.push_back(std::move(app));
        }
        // The ACE versions' own catalogue tables follow the fixed pages.
        for (CatalogTable& t : aceCatalogTables(*format_)) {
            auto app = std::make_unique<TableAppender>(sink_, t.layout, sink_.allocate(), &budget_);
            addCatalogIndexes(*app, t.indexes, {});
            t.indexes.clear();
            aceTables_.push_back({std::move(t), app.get()});
            system_.push_back(std::move(app));
        }
        system_[int(SystemTable::Objects)]->useFirstPage(kObjectsDataPage);
        system_[int(SystemTable::Aces)]->useFirstPage(kAcesDataPage);
        updateReserve();
    }

    ~Impl() {
        if (!closed_) {
            try {
                close();
            } catch (...) {  // close() has dropped the unfinished file
            }
        }
    }

    JetVersion version() const { return format_->version; }

    size_t createTable(const TableDesign& design) {
        checkOpen();
        if (isSystemTableName(design.name, *format_)) {
            throw JetError("table name '" + design.name + "' belongs to the system catalogue");
        }
        if (queryNames_.count(asciiLowerCase(design.name)) != 0 || carriedTableName(design.name) ||
            !names_.emplace(asciiLowerCase(design.name), tables_.size()).second) {
            throw JetError("the database already has a table named '" + design.name + "'");
        }
        const Format* before = format_;
        try {
            raiseForExtendedDates(design);
            return addTable(design);
        } catch (...) {
            names_.erase(asciiLowerCase(design.name));
            setFormat(*before);
            throw;
        }
    }

    void addRelationship(const RelationshipDesign& r) {
        checkOpen();
        auto table = names_.find(asciiLowerCase(r.table));
        auto referenced = names_.find(asciiLowerCase(r.referencedTable));
        if (table == names_.end() || referenced == names_.end()) {
            throw JetError("relationship '" + r.name + "': the database has no table named '" +
                           (table == names_.end() ? r.table : r.referencedTable) + "'");
        }
        relationships_.add(r, *tables_[table->second].appender,
                           *tables_[referenced->second].appender);
        updateReserve();
    }

    const std::vector<RelationshipOutcome>& relationships() const {
        return relationships_.outcomes();
    }

    int32_t addCarriedObject(std::vector<Value> row, std::vector<std::vector<Value>> aces) {
        checkOpen();
        int32_t id = valueOr<int32_t>(row.at(kObjectIdColumn), 0);
        if (id >= 0) {
            id = nextSyntheticId(0);
            row.at(kObjectIdColumn) = id;
        }
        const std::string name = valueOr<std::string>(row.at(kObjectNameColumn), "");
        const std::string where = "object '" + name + "' (id " + std::to_string(id) + ")";
        const auto key =
            std::pair{valueOr<int32_t>(row.at(kObjectParentColumn), 0), asciiLowerCase(name)};
        const bool tablesName =
            key.first == kTablesContainerId &&
            (names_.count(key.second) != 0 || queryNames_.count(key.second) != 0 ||
             isSystemTableName(name, *format_));
        if (takenIds_.count(id) != 0 || isFixedObjectId(id) || carriedNames_.count(key) != 0 ||
            tablesName) {
            throw JetError(where + ": the new file already has an object of that id or name");
        }
        checkCatalogRow(row, where);
        for (auto& ace : aces) {
            ace.at(0) = id;
            checkAceRow(ace, where);
        }
        takenIds_.insert(id);
        carriedNames_.insert(key);
        carried_.push_back({std::move(row), std::move(aces)});
        updateReserve();
        return id;
    }

    void carryTableEntry(size_t table, std::vector<Value> row,
                         std::vector<std::vector<Value>> aces) {
        checkOpen();
        if (table >= tables_.size()) {
            throw JetError(fmt::format("no table with handle {}", table));
        }
        UserTable& t = tables_[table];
        const int32_t id = int32_t(t.appender->tdefPage());
        row.at(kObjectIdColumn) = id;
        row.at(kObjectParentColumn) = int32_t(kTablesContainerId);
        row.at(kObjectNameColumn) = t.design.name;
        row.at(kObjectTypeColumn) = kObjectTypeTable;
        const std::string where = "table '" + t.design.name + "'";
        checkCatalogRow(row, where);
        for (auto& ace : aces) {
            ace.at(0) = id;
            checkAceRow(ace, where);
        }
        t.carriedRow = std::move(row);
        t.carriedAces = std::move(aces);
    }

    void carrySavedQueryEntry(const std::string& name, std::vector<Value> row,
                              std::vector<std::vector<Value>> aces) {
        checkOpen();
        auto q = std::find_if(queries_.begin(), queries_.end(), [&](const SavedQueryEntry& e) {
            return asciiLowerCase(valueOr<std::string>(e.object[kObjectNameColumn], "")) ==
                   asciiLowerCase(name);
        });
        if (q == queries_.end()) {
            throw JetError("the database has no saved query named '" + name + "'");
        }
        for (size_t c :
             {kObjectIdColumn, kObjectParentColumn, kObjectNameColumn, kObjectTypeColumn}) {
            row.at(c) = q->object[c];
        }
        const std::string where = "saved query '" + name + "'";
        checkCatalogRow(row, where);
        for (auto& ace : aces) {
            ace.at(0) = q->id;
            checkAceRow(ace, where);
        }
        q->object = std::move(row);
        q->aces = std::move(aces);
    }

    void setDatabaseProperties(const Bytes& properties) {
        checkOpen();
        databaseProperties_ = properties;
    }

    void addSavedQuery(const SavedQuery& query, const Bytes& properties) {
        checkOpen();
        const std::string where = "saved query '" + query.name + "'";
        const std::string key = asciiLowerCase(query.name);
        checkObjectName("saved query", query.name);
        if (isSystemTableName(query.name, *format_) || names_.count(key) != 0 ||
            queryNames_.count(key) != 0 || carriedTableName(query.name)) {
            throw JetError(where + ": the database already has a table or query of that name");
        }
        // Tables and queries share one catalogue namespace and key.
        checkCatalogName(query.name, where);
        // Every row is checked against its table now, so close() cannot fail on it.
        const int32_t id = nextSyntheticId(0);
        SavedQueryEntry entry;
        entry.id = id;
        entry.created = clock_();
        try {
            entry.object = queryObjectRow(id, query.name, entry.created, int32_t(query.objectFlags),
                                          properties, *format_);
            entry.rows = queryRowsOf(id, query.rows, *format_);
        } catch (const JetError& e) {
            throw JetError(where + ": " + e.message());
        }
        PreparedRow scratch;
        RowEncoder objects(systemObjects().layout(), *format_);
        objects.prepare(entry.object, 0, scratch);
        RowEncoder rows(system_[int(SystemTable::Queries)]->layout(), *format_);
        for (size_t i = 0; i < entry.rows.size(); ++i) {
            try {
                rows.prepare(entry.rows[i], 0, scratch);
            } catch (const JetError& e) {
                throw JetError(where + ", row " + std::to_string(i + 1) + ": " + e.message());
            }
        }
        queries_.push_back(std::move(entry));
        queryNames_.insert(key);
        takenIds_.insert(id);
        updateReserve();
    }

    bool hasTable(const std::string& name) const {
        return names_.count(asciiLowerCase(name)) != 0 || isSystemTableName(name, *format_) ||
               carriedTableName(name);
    }

    // Whether a carried object (a linked table) holds this name among the tables and queries.
    bool carriedTableName(const std::string& name) const {
        return carriedNames_.count({kTablesContainerId, asciiLowerCase(name)}) != 0;
    }

    void addComplexColumn(size_t table, const std::string& column, size_t values,
                          const std::string& kind) {
        checkOpen();
        if (table >= tables_.size() || values >= tables_.size() || table == values) {
            throw JetError(fmt::format("no tables with handles {} and {}", table, values));
        }
        const TableAppender& owner = *tables_[table].appender;
        const std::string where = "column '" + column + "' of table '" + owner.layout().name + "'";
        const ColumnLayout* c = owner.layout().find(column);
        if (!c || c->design.type != ColumnType::Complex) {
            throw JetError(where + " is not a complex column");
        }
        if (!complexDone_.insert(c->complexId).second) {
            throw JetError(where + " already has its table of values");
        }
        std::optional<uint32_t> kindPage;
        for (const auto& [t, app] : aceTables_) {
            if (asciiLowerCase(t.layout.name) == asciiLowerCase(kind)) {
                kindPage = app->tdefPage();
            }
        }
        if (auto it = names_.find(asciiLowerCase(kind)); !kindPage && it != names_.end()) {
            kindPage = tables_[it->second].appender->tdefPage();
        }
        if (!kindPage) {
            complexDone_.erase(c->complexId);
            throw JetError(where + ": the file has no template table '" + kind + "'");
        }
        complexColumnsTable().append(complexColumnRow(
            column, int32_t(*kindPage), int32_t(tables_[values].appender->tdefPage()),
            int32_t(owner.tdefPage()), int32_t(c->complexId)));
    }

    void appendRow(size_t table, std::span<const Value> values) {
        checkOpen();
        if (table >= tables_.size()) {
            throw JetError(fmt::format("no table with handle {}", table));
        }
        TableAppender& t = *tables_[table].appender;
        t.append(values);
        // The reserve is brought up to date every few kilobytes of index entries: the margin
        // of a few pages per index covers those collected in between.
        if (tables_[table].hasIndexes &&
            t.indexEntryBytes() - tables_[table].entryBytesReserved >= kReserveStepBytes) {
            updateReserve();
            tables_[table].entryBytesReserved = t.indexEntryBytes();
        }
    }

    void close() {
        if (closed_) {
            return;
        }
        closed_ = true;
        try {
            finish();
        } catch (...) {
            // A file that could not be finished (a full disk, say) is not left behind half
            // written: the unfinished temporary file goes, and the error goes on to the caller.
            sink_.discard();
            dropKeys();
            throw;
        }
    }

    void discard() noexcept {
        closed_ = true;
        sink_.discard();
        dropKeys();
    }

  private:
    // Index keys and their scratch files are not needed once the file is finished or dropped.
    void dropKeys() noexcept {
        for (auto& s : system_) {
            s->dropKeys();
        }
        for (auto& t : tables_) {
            t.appender->dropKeys();
        }
    }

    // A complex column without its table of values would leave its rows' values nowhere.
    void checkComplexColumns() const {
        for (const auto& t : tables_) {
            for (const auto& c : t.appender->layout().columns) {
                if (c.design.type == ColumnType::Complex && !complexDone_.count(c.complexId)) {
                    throw JetError("complex column '" + c.design.name + "' of table '" +
                                   t.design.name + "' was given no table of values");
                }
            }
        }
    }

    TableAppender& complexColumnsTable() {
        // MSysComplexColumns comes first among the ACE catalogue tables.
        if (aceTables_.empty()) {
            throw JetError(std::string(format_->productName) + " files have no complex columns");
        }
        return *aceTables_.front().second;
    }

    void finish() {
        checkComplexColumns();
        sink_.finishing();
        for (auto& t : tables_) {
            t.appender->flush();
        }
        // Every row is in: the relationships can be judged by them.
        relationships_.settle();
        for (auto& t : tables_) {
            t.appender->dropUnusedIndexes();
        }
        writeCatalogRows();
        for (auto& s : system_) {
            s->flush();
        }
        for (auto& s : system_) {
            s->buildIndexes();
        }
        for (auto& t : tables_) {
            t.appender->buildIndexes();
        }
        writeMapsAndDefinitions();
        writeGlobalMap();
        sink_.write(kHeaderPage, header_.data());
        sink_.close();
        dropKeys();
    }

    struct UserTable {
        std::unique_ptr<TableAppender> appender;
        TableDesign design;
        double created = 0;
        bool hasIndexes = false;
        uint64_t entryBytesReserved = 0;  // index entry bytes when the reserve was last set
        // The catalogue entry another file has for the table, kept in place of the made one.
        std::optional<std::vector<Value>> carriedRow;
        std::vector<std::vector<Value>> carriedAces;
    };

    // Access 2016 and 2019 files differ only in the version byte and in the Date/Time Extended
    // type, which only the 2019 version byte admits (docs/ace-format-notes.md): the first such
    // column makes a new Access 2016 file an Access 2019 one.
    void raiseForExtendedDates(const TableDesign& design) {
        const bool extended =
            std::any_of(design.columns.begin(), design.columns.end(),
                        [](const ColumnDesign& c) { return c.type == ColumnType::DateTimeExt; });
        if (extended && format_->version == JetVersion::Ace16) {
            setFormat(Format::of(JetVersion::Ace17));
        }
    }

    void setFormat(const Format& f) {
        format_ = &f;
        header_[f.header.versionAt] = f.versionCode;  // outside the masked part of the header
    }

    void checkOpen() const {
        if (closed_) {
            throw JetError("the database " + final_.string() + " is already closed");
        }
    }

    size_t addTable(const TableDesign& design) {
        TableLayout layout = TableLayout::build(design, *format_);
        for (auto& c : layout.columns) {
            if (c.design.type == ColumnType::Complex) {
                c.complexId = ++lastComplexId_;  // MSysComplexColumns.ComplexID
            }
        }
        checkCatalogName(design.name, "table name '" + design.name + "'");
        if (!format_->has.unicodeText) {
            std::vector<uint8_t> scratch;
            for (const auto& c : design.columns) {
                utf8ToCp1252(c.name, scratch, "column name '" + c.name + "'");
            }
        }
        std::vector<LogicalIndexDef> logical;
        std::vector<IndexBuild> indexes = indexBuilds(design, layout, logical);
        if (!sink_.canAllocate(1)) {
            throw JetError("the file would pass its size limit; table '" + design.name +
                           "' was not created");
        }
        uint32_t tdef = sink_.allocate();
        UserTable t;
        t.appender = std::make_unique<TableAppender>(sink_, std::move(layout), tdef, &budget_);
        t.hasIndexes = !indexes.empty();
        for (auto& ix : indexes) {
            t.appender->addIndex(std::move(ix));
        }
        for (auto& li : logical) {
            t.appender->addLogicalIndex(std::move(li));
        }
        t.design = design;
        t.created = clock_();
        tables_.push_back(std::move(t));
        updateReserve();
        return tables_.size() - 1;
    }

    // Carried rows are checked against their tables when added, so close() cannot fail on them.
    void checkCatalogRow(const std::vector<Value>& row, const std::string& where) const {
        PreparedRow scratch;
        try {
            RowEncoder(system_[int(SystemTable::Objects)]->layout(), *format_)
                .prepare(row, 0, scratch);
        } catch (const JetError& e) {
            throw JetError(where + ": " + e.message());
        }
    }
    void checkAceRow(const std::vector<Value>& row, const std::string& where) const {
        PreparedRow scratch;
        try {
            RowEncoder(system_[int(SystemTable::Aces)]->layout(), *format_)
                .prepare(row, 0, scratch);
        } catch (const JetError& e) {
            throw JetError(where + ", its access rights: " + e.message());
        }
    }

    // The containers, the database object and the system tables of every new file.
    static bool isFixedObjectId(int32_t id) {
        return (id >= kRootObjectId && id <= kRelationshipsContainerId) || id == kDatabaseObjectId;
    }

    // The name must have a catalogue key and, in Access 97 files, code-page characters.
    void checkCatalogName(const std::string& name, const std::string& what) const {
        std::vector<Value> keyValues{int32_t(kTablesContainerId), name};
        try {
            makeIndexKey(std::array<KeyColumn, 2>{KeyColumn{ColumnType::Long, true, "ParentId", {}},
                                                  KeyColumn{ColumnType::Text, true, "Name", {}}},
                         keyValues, format_->textSortOrder);
        } catch (const JetError& e) {
            throw JetError(e, what + " cannot be entered in the catalogue: " + e.message());
        }
        if (!format_->has.unicodeText) {
            std::vector<uint8_t> scratch;
            utf8ToCp1252(name, scratch, what);
        }
    }

    // The real indexes of a table and its logical indexes: logical indexes over the same
    // columns in the same order with the same flags share one real index, as in Access.
    std::vector<IndexBuild> indexBuilds(const TableDesign& design, const TableLayout& layout,
                                        std::vector<LogicalIndexDef>& logical) const {
        std::vector<IndexBuild> out;
        if (design.indexes.size() > 32) {
            throw JetError("table '" + design.name + "' has more than 32 indexes");
        }
        std::set<std::string> names;
        bool primary = false;
        for (const auto& is : design.indexes) {
            std::string where = "index '" + is.name + "' of table '" + design.name + "'";
            if (is.name.empty() || !names.insert(asciiLowerCase(is.name)).second) {
                throw JetError(where + ": index names must be present and distinct");
            }
            if (is.columns.empty() || is.columns.size() > 10) {
                throw JetError(where + ": an index has 1 to 10 columns");
            }
            if (is.primaryKey && primary) {
                throw JetError(where + ": the table already has a primary key");
            }
            primary = primary || is.primaryKey;
            IndexBuild ix;
            ix.name = is.name;
            ix.logicalType = is.primaryKey ? kLogicalIndexPrimaryKey : kLogicalIndexNormal;
            uint8_t flags = 0;
            if (is.unique || is.primaryKey) {
                flags |= kIndexUnique;
            }
            if (is.required || is.primaryKey) {
                flags |= kIndexRequired;
            }
            if (is.ignoreNulls) {
                flags |= kIndexIgnoreNulls;
            }
            ix.def.flags = flags;
            for (const auto& ic : is.columns) {
                const ColumnLayout* c = layout.find(ic.column);
                if (!c) {
                    throw JetError(where + " names the unknown column '" + ic.column + "'");
                }
                if (!isIndexableType(c->design.type)) {
                    throw JetError(where + ": column '" + ic.column + "' (" +
                                   columnTypeName(c->design.type) + ") cannot be indexed");
                }
                ix.def.columns.push_back(c->number);
                ix.def.ascending.push_back(ic.ascending);
                ix.keyColumns.push_back(
                    KeyColumn{c->design.type, ic.ascending, c->design.name, {}});
            }
            LogicalIndexDef li;
            li.name = is.name;
            li.number = uint32_t(logical.size());
            li.type = ix.logicalType;
            auto same = std::find_if(out.begin(), out.end(), [&](const IndexBuild& other) {
                return other.def.columns == ix.def.columns &&
                       other.def.ascending == ix.def.ascending && other.def.flags == ix.def.flags;
            });
            li.realIndex = uint32_t(same - out.begin());
            if (same == out.end()) {
                out.push_back(std::move(ix));
            }
            logical.push_back(std::move(li));
        }
        return out;
    }

    TableAppender& systemObjects() { return *system_[int(SystemTable::Objects)]; }
    TableAppender& systemAces() { return *system_[int(SystemTable::Aces)]; }
    TableAppender& systemRelationships() { return *system_[int(SystemTable::Relationships)]; }

    void updateReserve() {
        // A relationship's catalogue rows: its MSysObjects row, two ACEs and a row per column.
        uint64_t pages = kBaseReserve + relationships_.size() / 4;
        for (const auto& s : system_) {
            pages += s->closePagesEstimate();
        }
        for (const auto& t : tables_) {
            // Catalogue row, properties, ACEs and index entries of the table, and its own maps.
            pages += 4 + t.design.columns.size() / 16 + t.appender->closePagesEstimate();
        }
        // A saved query's rows, with their long expressions, rarely fill a page.
        pages += queries_.size() * 2 + carried_.size();
        sink_.setReserve(uint32_t(std::min<uint64_t>(pages, sink_.maxPages())));
    }

    void writeCatalogRows() {
        for (auto row : catalogObjectRows(*format_)) {
            if (valueOr<int32_t>(row[kObjectIdColumn], 0) == kDatabaseObjectId &&
                !databaseProperties_.empty()) {
                row[kObjectPropertiesColumn] = databaseProperties_;
            }
            systemObjects().append(row);
        }
        for (const auto& [t, app] : aceTables_) {
            systemObjects().append(catalogTableObjectRow(t, app->tdefPage()));
        }
        for (const auto& t : tables_) {
            ColumnPropertyLists columns;
            for (const auto& c : t.design.columns) {
                PropertyList list = columnProperties(c, *format_);
                if (!list.empty()) {
                    columns.emplace_back(c.name, std::move(list));
                }
            }
            if (t.carriedRow) {
                systemObjects().append(*t.carriedRow);
                continue;
            }
            Bytes props =
                encodeProperties(t.design.name, tableProperties(t.design), columns, *format_);
            systemObjects().append(tableObjectRow(int32_t(t.appender->tdefPage()), t.design.name,
                                                  t.created, std::move(props), *format_,
                                                  t.design.objectFlags));
        }
        for (const CarriedEntry& c : carried_) {
            systemObjects().append(c.row);
        }
        for (const SavedQueryEntry& q : queries_) {
            systemObjects().append(q.object);
        }
        const double created = clock_();
        const auto& outcomes = relationships_.outcomes();
        for (size_t k = 0; k < outcomes.size(); ++k) {
            systemObjects().append(
                relationshipObjectRow(relationshipId(k), outcomes[k].name, created, *format_));
        }
        for (const auto& row : catalogAceRows(*format_)) {
            systemAces().append(row);
        }
        for (const auto& [t, app] : aceTables_) {
            for (const auto& row : catalogTableAceRows(app->tdefPage(), *format_)) {
                systemAces().append(row);
            }
        }
        for (const auto& t : tables_) {
            for (const auto& row : t.carriedRow
                                       ? t.carriedAces
                                       : tableAceRows(int32_t(t.appender->tdefPage()), *format_)) {
                systemAces().append(row);
            }
        }
        for (const CarriedEntry& c : carried_) {
            for (const auto& row : c.aces) {
                systemAces().append(row);
            }
        }
        for (const SavedQueryEntry& q : queries_) {
            for (const auto& row : q.aces ? *q.aces : tableAceRows(q.id, *format_)) {
                systemAces().append(row);
            }
        }
        for (const SavedQueryEntry& q : queries_) {
            for (const auto& row : tableAceRows(q.id, *format_)) {
                systemAces().append(row);
            }
        }
        for (size_t k = 0; k < outcomes.size(); ++k) {
            for (const auto& row : relationshipAceRows(relationshipId(k), *format_)) {
                systemAces().append(row);
            }
        }
        for (const SavedQueryEntry& q : queries_) {
            for (const auto& row : q.rows) {
                system_[int(SystemTable::Queries)]->append(row);
            }
        }
        for (const auto& row : relationships_.catalogRows()) {
            systemRelationships().append(row);
        }
    }

    // Objects without a table definition take ids from kFirstSyntheticObjectId on, skipping
    // those taken: the saved queries when added (their rows name them), the relationships at
    // close. Carried objects keep their own.
    int32_t nextSyntheticId(size_t skipping) const {
        uint32_t id = uint32_t(kFirstSyntheticObjectId);
        for (;; ++id) {
            if (takenIds_.count(int32_t(id)) == 0 && skipping-- == 0) {
                return int32_t(id);
            }
        }
    }
    int32_t relationshipId(size_t k) const { return nextSyntheticId(k); }

    void writeMapsAndDefinitions() {
        UsageMapWriter maps(sink_);
        DataPageBuilder page(*format_, 0);
        page.reset(kUsageMapRowsPage);
        auto placeRow = [&](const std::vector<uint8_t>& row) {
            if (!page.fits(row.size())) {
                sink_.write(page.page(), page.data());
                page.reset(sink_.allocate());
            }
            std::memcpy(page.add(row.size()), row.data(), row.size());
            return MapRef{uint8_t(page.rows() - 1), page.page()};
        };
        for (auto& s : system_) {
            s->finish(maps, placeRow);
        }
        for (auto& t : tables_) {
            t.appender->finish(maps, placeRow);
        }
        sink_.write(page.page(), page.data());
    }

    void writeGlobalMap() {
        UsageMapWriter maps(sink_);
        DataPageBuilder page(*format_, kGlobalMapPageOwner);
        page.reset(kGlobalMapPage);
        // Row 1 (purpose unknown) is an empty inline map in fresh files.
        std::vector<uint8_t> second(1 + 4 + format_->usageMap.inlineBytes, 0);
        size_t room = page.room() - 2 - second.size() - 5;
        std::vector<uint8_t> global = maps.globalMapRow(room);
        std::memcpy(page.add(global.size()), global.data(), global.size());
        std::memcpy(page.add(second.size()), second.data(), second.size());
        sink_.write(page.page(), page.data());
    }

    std::filesystem::path final_;
    const Format* format_;  // raised from Access 2016 to 2019 by a Date/Time Extended column
    std::unique_ptr<PageEncryptor> encryptor_;  // the pages' encryption, if any
    std::vector<uint8_t> header_;  // made first: a password the format cannot hold is refused
    std::function<double()> clock_;
    KeyMemoryBudget budget_;  // outlives the tables whose keys it counts
    PageSink sink_;
    std::vector<std::unique_ptr<TableAppender>> system_;
    // The ACE catalogue tables (also in system_, after the four), for their catalogue rows.
    std::vector<std::pair<CatalogTable, TableAppender*>> aceTables_;
    std::vector<UserTable> tables_;
    std::map<std::string, size_t> names_;  // lowered table name -> handle
    // A saved query, its catalogue rows made and checked when it was added.
    struct SavedQueryEntry {
        int32_t id = 0;
        double created = 0;
        std::vector<Value> object;
        std::vector<std::vector<Value>> rows;
        std::optional<std::vector<std::vector<Value>>> aces;  // another file's, when carried
    };
    std::vector<SavedQueryEntry> queries_;
    // Objects taken over from another file, and the ids and (parent, lowered name) they hold.
    struct CarriedEntry {
        std::vector<Value> row;
        std::vector<std::vector<Value>> aces;
    };
    std::vector<CarriedEntry> carried_;
    std::set<int32_t> takenIds_;
    std::set<std::pair<int32_t, std::string>> carriedNames_;
    Bytes databaseProperties_;
    std::set<std::string> queryNames_;  // lowered
    RelationshipSet relationships_;
    uint32_t lastComplexId_ = 0;      // the last complex column id given
    std::set<uint32_t> complexDone_;  // complex column ids that have their table of values
    bool closed_ = false;
};

DatabaseWriter::DatabaseWriter(const std::filesystem::path& path, JetVersion version,
                               WriterOptions options)
    : impl_(std::make_unique<Impl>(path, version, options)) {}

DatabaseWriter::~DatabaseWriter() = default;

JetVersion DatabaseWriter::version() const {
    return impl_->version();
}

size_t DatabaseWriter::createTable(const TableDesign& design) {
    return impl_->createTable(design);
}

void DatabaseWriter::appendRow(size_t table, std::span<const Value> values) {
    impl_->appendRow(table, values);
}

void DatabaseWriter::addRelationship(const RelationshipDesign& relationship) {
    impl_->addRelationship(relationship);
}

void DatabaseWriter::close() {
    impl_->close();
}

void DatabaseWriter::discard() noexcept {
    impl_->discard();
}

int32_t DatabaseWriter::addCarriedObject(std::vector<Value> row,
                                         std::vector<std::vector<Value>> aces) {
    return impl_->addCarriedObject(std::move(row), std::move(aces));
}

void DatabaseWriter::carryTableEntry(size_t table, std::vector<Value> row,
                                     std::vector<std::vector<Value>> aces) {
    impl_->carryTableEntry(table, std::move(row), std::move(aces));
}

void DatabaseWriter::carrySavedQueryEntry(const std::string& name, std::vector<Value> row,
                                          std::vector<std::vector<Value>> aces) {
    impl_->carrySavedQueryEntry(name, std::move(row), std::move(aces));
}

void DatabaseWriter::setDatabaseProperties(const Bytes& properties) {
    impl_->setDatabaseProperties(properties);
}

void DatabaseWriter::addSavedQuery(const SavedQuery& query, const Bytes& properties) {
    impl_->addSavedQuery(query, properties);
}

bool DatabaseWriter::hasTable(const std::string& name) const {
    return impl_->hasTable(name);
}

void DatabaseWriter::addComplexColumn(size_t table, const std::string& column, size_t values,
                                      const std::string& kind) {
    impl_->addComplexColumn(table, column, values, kind);
}

const std::vector<RelationshipOutcome>& DatabaseWriter::relationships() const {
    return impl_->relationships();
}

}  // namespace velunder::jet
