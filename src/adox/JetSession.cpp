/*
 * Serves one Access file from a reader, a writer or both. A session made by create() has only a
 * writer, and one made by open() has only a reader. The first write on an opened file either
 * copies the whole file into a writer (startRewrite) or has been prepared by rewrite(), which
 * carries tables first and rows later. Whether writer_ is set decides where answers come from: the
 * stored file before, and the in-memory list of table designs afterwards. close() finishes the new
 * file and reports remarks; discard() drops it, and after either one no more writing is accepted.
 */
#include "adox/JetSession.h"

#include <algorithm>
#include <filesystem>

#include "adox/AdoError.h"
#include "adox/Catalog.h"
#include "adox/JetSchema.h"
#include "adox/Properties.h"
#include "common/AsciiCase.h"
#include "jet/api/Writing.h"

namespace velunder::adox {

namespace {

// The counterpart of fieldTarget() for a table that is still being written, where only the design
// exists and no stored definition can be read back.
FieldTarget targetOf(const jet::ColumnDesign& c) {
    FieldTarget t;
    t.name = c.name;
    t.type = c.type;
    t.length = c.length;
    t.precision = c.precision;
    t.scale = c.scale;
    return t;
}

}  // namespace

std::optional<jet::JetVersion> versionOfEngineType(int engineType) {
    switch (engineType) {
        case kEngineAccess97:
            return jet::JetVersion::Jet3;
        case kEngineAccess2000:
            return jet::JetVersion::Jet4;
        case kEngineAccess2007:
            return jet::JetVersion::Ace12;
        case kEngineAccess2016:
            return jet::JetVersion::Ace16;
        default:
            return std::nullopt;
    }
}

// Not an exact inverse of versionOfEngineType(): Ace16 and Ace17 both give kEngineAccess2016,
// which maps back to Ace16 only. Versions without a case of their own count as kEngineAccess2007.
int engineTypeOf(jet::JetVersion version) {
    switch (version) {
        case jet::JetVersion::Jet3:
            return kEngineAccess97;
        case jet::JetVersion::Jet4:
            return kEngineAccess2000;
        case jet::JetVersion::Ace16:
        case jet::JetVersion::Ace17:
            return kEngineAccess2016;
        default:
            return kEngineAccess2007;
    }
}

JetSession::~JetSession() {
    infoMessage_ = nullptr;  // whoever listened may be going too
    // A session destroyed while a writer is open finishes the file rather than dropping it. To
    // abandon the work, discard() has to come first; close() then finds no writer.
    try {
        close();
    } catch (...) {  // a destructor reports nothing; close() explicitly to see errors
    }
}

std::unique_ptr<JetSession> JetSession::create(const std::string& path, int engineType,
                                               const std::string& password, bool replace) {
    const std::optional<jet::JetVersion> version = versionOfEngineType(engineType);
    if (!version) {
        throw AdoError("Jet OLEDB:Engine Type " + std::to_string(engineType) +
                       " is not supported: use 5 (Access 2000/XP), 4 (Access 97), 6 (Access "
                       "2007) or 7 (Access 2016)");
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw AdoError("Cannot create the database \"" + path + "\": it is a folder");
    }
    // symlink_status does not follow links, so a link whose target is gone still counts as a name
    // already in use.
    if (!replace && std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        throw AdoError("Database already exists: " + path);
    }
    std::unique_ptr<JetSession> s(new JetSession);
    s->path_ = path;
    s->version_ = *version;
    jet::WriterOptions options;
    options.password = password;
    s->writer_ = asProvider(
        [&] { return std::make_unique<jet::DatabaseWriter>(path, s->version_, options); });
    return s;
}

std::unique_ptr<JetSession> JetSession::open(const std::string& path,
                                             const std::optional<std::string>& password) {
    std::unique_ptr<JetSession> s(new JetSession);
    s->path_ = path;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        throw AdoError("Could not find file '" + path + "'.");
    }
    // status() did follow links, so a link to a regular file passes here.
    if (!std::filesystem::is_regular_file(status)) {
        // Never opened: a fifo would keep the open waiting for a writer.
        throw AdoError("'" + path + "' is not an Access file: it is a folder, device or fifo");
    }
    jet::OpenOptions options;
    options.password = password;
    s->reader_.emplace(asProvider([&] { return jet::Database::open(path, options); }));
    // Replaces the Jet4 default. format() and engineType() derive from this value, and a rewrite
    // creates the new file in the same version.
    s->version_ = s->reader_->version();
    return s;
}

std::vector<std::string> JetSession::tableNames() const {
    // Once a writer exists the names come from designs_. After startRewrite() that covers the
    // copied tables and new ones; after rewrite() it covers only the tables open for rows and
    // those created since.
    if (reader_ && !writer_)
        return reader_->tableNames();
    std::vector<std::string> names;
    for (const auto& s : designs_)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> JetSession::queryNames() const {
    return reader_ && !writer_ ? reader_->queryNames() : std::vector<std::string>{};
}

std::vector<jet::SavedQuery> JetSession::savedQueries() const {
    return reader_ && !writer_ ? jet::readSavedQueries(*reader_) : std::vector<jet::SavedQuery>{};
}

bool JetSession::isLinkedTable(const std::string& name) const {
    if (!reader_) {
        return false;
    }
    for (const auto& e : reader_->catalog()) {
        if (e.kind == jet::ObjectKind::LinkedTable &&
            asciiLowerCase(e.name) == asciiLowerCase(name)) {
            return true;
        }
    }
    return false;
}

// Finds a table open for rows, ignoring ASCII case, or returns null. The pointer leads into
// designs_, so a later addDesign() can invalidate it.
const jet::TableDesign* JetSession::design(const std::string& name) const {
    auto it = handles_.find(asciiLowerCase(name));
    return it == handles_.end() ? nullptr : &designs_[it->second];
}

jet::TableDef JetSession::tableDef(const std::string& name) const {
    if (!reader_ || writer_) {
        throw AdoError("The definition of table \"" + name +
                       "\" cannot be read back while the file is being written");
    }
    // Checked first so that an unknown name raises the message ADO callers expect for a missing
    // item.
    if (!reader_->findTable(name)) {
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested "
            "name or ordinal: table \"" +
            name + "\"");
    }
    return asProvider([&] { return reader_->tableDef(name); });
}

void JetSession::createTable(const jet::TableDesign& design) {
    // Must precede the duplicate check: on a file only read so far designs_ is empty, and the name
    // of a stored table would pass as new until the copy has registered it.
    if (!writer_)
        startRewrite();
    if (this->design(design.name)) {
        throw AdoError("Table '" + design.name + "' already exists.");
    }
    // The writer makes the table before addDesign() runs, so a failure there leaves no entry
    // behind in the session's lists.
    addDesign(design, asProvider([&] { return writer_->createTable(design); }));
}

void JetSession::addDesign(const jet::TableDesign& design, size_t handle) {
    // The size before the push is the index of the new element. With two designs present, the
    // third gets index 2, and designs_[2] and writerHandles_[2] must both belong to it; the two
    // vectors grow only together.
    handles_[asciiLowerCase(design.name)] = designs_.size();
    designs_.push_back(design);
    writerHandles_.push_back(handle);
}

// Read at the first call and cached for the life of the session. A first call made while a writer
// exists caches an empty list, so startRewrite() asks before it sets writer_.
const std::vector<jet::Relationship>& JetSession::relationships() const {
    if (!relationships_) {
        relationships_.emplace();
        if (reader_ && !writer_) {
            *relationships_ = asProvider([&] { return jet::readRelationships(*reader_); });
        }
    }
    return *relationships_;
}

void JetSession::createRelationship(const jet::RelationshipDesign& relationship) {
    if (!writer_)
        startRewrite();
    asProvider([&] { writer_->addRelationship(relationship); });
}

void JetSession::createSavedQuery(const jet::SavedQuery& query) {
    if (!writer_)
        startRewrite();
    asProvider([&] { writer_->addSavedQuery(query); });
}

std::vector<FieldTarget> JetSession::fieldTargets(const std::string& table) const {
    std::vector<FieldTarget> out;
    // Tables being written answer from their design. Any other name goes to tableDef(), which
    // raises if a writer is open.
    if (const jet::TableDesign* s = design(table)) {
        for (const auto& c : s->columns)
            out.push_back(targetOf(c));
        return out;
    }
    jet::TableDef def = tableDef(table);
    for (const auto& c : def.columns)
        out.push_back(fieldTarget(c, format()));
    return out;
}

uint64_t JetSession::rowCount(const std::string& table) const {
    if (design(table)) {
        // No entry means no row has been appended yet. After startRewrite() the copied rows are
        // included: 3 stored rows and one appended give 4. After rewrite() only rows appended
        // through this session are counted.
        auto it = appended_.find(asciiLowerCase(table));
        return it == appended_.end() ? 0 : it->second;
    }
    return tableDef(table).rowCount;
}

const jet::Database& JetSession::database() const {
    if (!reader_ || writer_) {
        throw AdoError("The file \"" + path_ + "\" cannot be read while it is written");
    }
    return *reader_;
}

ForwardCursor JetSession::rows(const std::string& table) const {
    if (!reader_ || writer_) {
        throw AdoError("Rows of table \"" + table + "\" cannot be read while the file is written");
    }
    return ForwardCursor(asProvider([&] { return reader_->rows(table); }));
}

void JetSession::appendRow(const std::string& table, std::span<const jet::Value> values) {
    if (!writer_)
        startRewrite();
    auto it = handles_.find(asciiLowerCase(table));
    if (it == handles_.end()) {
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested "
            "name or ordinal: table \"" +
            table + "\"");
    }
    // The file's own rows go in ahead of the first new one, so that new rows follow them. Later
    // calls do nothing here, and `it` stays valid because handles_ is not changed.
    carryRows();
    asProvider([&] { writer_->appendRow(writerHandles_[it->second], values); });
    // Reached only when the writer took the row. The key is the lowered name, the same one
    // rowCount() looks up.
    ++appended_[it->first];
}

namespace {

// The index a foreign key had to itself (the one a MySQL server makes for it) is asked for as a
// plain index of its name: the relationship takes it over again when the rows let it be
// enforced, and the table keeps it when they do not.
void keepForeignKeyIndexes(const jet::TableDef& def, jet::TableDesign& wanted) {
    for (const auto& ix : def.indexes) {
        if (ix.relationshipSide != jet::kRelationSideForeign || ix.unique()) {
            continue;
        }
        // Logical indexes with the same realIndex stand on one stored index. If an ordinary index
        // and this one both have realIndex 2, the ordinary one is already in the design and this
        // one is skipped. Comparing addresses keeps an index from counting as its own sharer.
        bool shared = std::any_of(
            def.indexes.begin(), def.indexes.end(),
            [&](const jet::IndexDef& o) { return &o != &ix && o.realIndex == ix.realIndex; });
        if (shared) {
            continue;
        }
        jet::IndexDesign plain;
        plain.name = ix.name;
        for (const auto& c : ix.columns) {
            plain.columns.push_back({c.name, c.ascending});
        }
        plain.ignoreNulls = ix.ignoreNulls();
        plain.required = ix.required();
        wanted.indexes.push_back(std::move(plain));
    }
}

}  // namespace

// Jet pages are written in one pass, so a file that was only read so far is written anew with
// the same tables and rows before rows are added; it takes the old file's place at close.
void JetSession::startRewrite() {
    // reader_ is also empty after close() or discard(), so a late write ends here.
    if (!reader_)
        throw AdoError("The file is not open");
    if (!reader_->queryNames().empty()) {
        throw AdoError("Rows cannot be added to \"" + path_ +
                       "\": it holds saved queries, which this provider would not keep");
    }
    // The new file keeps the old one's password (that of its encryption in Access 2007 and
    // later files) and replaces it only when it is finished.
    jet::WriterOptions options;
    options.password = reader_->officePassword().value_or(reader_->header().password);
    auto writer =
        asProvider([&] { return std::make_unique<jet::DatabaseWriter>(path_, version_, options); });
    // The copy is built in locals and moved into the members only at the end. If a step raises,
    // writer_ is still null and the session goes on answering from the reader.
    std::vector<jet::TableDesign> tableDesigns;
    std::vector<size_t> writerHandles;
    std::map<std::string, size_t> handles;
    std::map<std::string, uint64_t> counts;
    std::vector<jet::TableDef> defs;
    for (const auto& name : reader_->tableNames()) {
        jet::TableDef def = asProvider([&] { return reader_->tableDef(name); });
        // No relationships are passed, so the design has no foreign keys; they are added to the
        // writer separately, once both tables of each exist.
        auto table = tableFromDef(def, format(), nullptr);
        jet::TableDesign design = designFromTable(*table, engineType());
        keepForeignKeyIndexes(def, design);
        handles[asciiLowerCase(name)] = tableDesigns.size();
        writerHandles.push_back(asProvider([&] { return writer->createTable(design); }));
        tableDesigns.push_back(std::move(design));
        defs.push_back(std::move(def));
    }
    // The relationships before the rows, whose keys their indexes collect; those with tables
    // that are not copied (system and linked tables) stay behind with them.
    for (const auto& r : relationships()) {
        if (handles.count(asciiLowerCase(r.table)) == 0 ||
            handles.count(asciiLowerCase(r.referencedTable)) == 0) {
            continue;
        }
        asProvider([&] { writer->addRelationship(jet::relationshipDesignOf(r)); });
    }
    for (const auto& def : defs) {
        const size_t h = writerHandles[handles[asciiLowerCase(def.name)]];
        jet::RowCursor cursor = asProvider([&] { return reader_->rows(def); });
        std::vector<jet::Value> row;
        uint64_t n = 0;
        while (asProvider([&] { return cursor.next(row); })) {
            asProvider([&] { writer->appendRow(h, row); });
            ++n;
        }
        counts[asciiLowerCase(def.name)] = n;
    }
    // From here on the session counts as writing. Setting writer_ any earlier would make
    // relationships() above return an empty list.
    writer_ = std::move(writer);
    designs_ = std::move(tableDesigns);
    writerHandles_ = std::move(writerHandles);
    handles_ = std::move(handles);
    appended_ = std::move(counts);
}

void JetSession::rewrite(jet::CarryPlan plan) {
    if (!reader_ || writer_) {
        throw AdoError("The file \"" + path_ + "\" is not open for reading");
    }
    // The new file keeps the old one's password (that of its encryption in Access 2007 and
    // later files).
    jet::WriterOptions options;
    options.password = reader_->officePassword().value_or(reader_->header().password);
    writer_ =
        asProvider([&] { return std::make_unique<jet::DatabaseWriter>(path_, version_, options); });
    // Both callbacks must be set before the plan is moved into the carry. Replacement looks in
    // designs_ at the time it is asked, so it also finds tables created after this call.
    plan.replacement = [this](const std::string& name) { return design(name); };
    plan.notice = [this](const std::string& text) { carryNotices_.push_back(text); };
    carry_ = std::make_unique<jet::DatabaseCarry>(*reader_, *writer_, std::move(plan));
    rowsCarried_ = false;
    asProvider([&] { carry_->carryObjects(); });
    // Only these carried tables get a handle. appendRow() raises for any other carried table, as
    // it finds no entry for it.
    for (const auto& a : carry_->appended()) {
        addDesign(a.design, a.handle);
    }
}

// Looks at the opened file's catalogue even while a writer is open, unlike queryNames(), which is
// empty then.
bool JetSession::hasQuery(const std::string& name) const {
    if (!reader_) {
        return false;
    }
    for (const auto& e : reader_->catalog()) {
        if ((e.kind == jet::ObjectKind::Query || e.kind == jet::ObjectKind::LinkedTable) &&
            asciiLowerCase(e.name) == asciiLowerCase(name)) {
            return true;
        }
    }
    return false;
}

void JetSession::carryRows() {
    if (carry_ && !rowsCarried_) {
        // Set before the call, so a carry that raises is not started again by the next appendRow()
        // or by close().
        rowsCarried_ = true;
        asProvider([&] { carry_->carryRows(); });
    }
}

void JetSession::close() {
    if (writer_) {
        // Needed for a rewrite to which no row was appended: its stored rows have not been carried
        // yet.
        carryRows();
        // Moved out first: if closing raises, writer_ is already null and the destructor's close()
        // does not try to finish the file again. The local also stays alive for the outcomes read
        // below.
        auto writer = std::move(writer_);
        asProvider([&] { writer->close(); });
        carry_.reset();
        if (infoMessage_) {
            // Copied so that it can be made a sentence: "table a was kept" is reported as "Table a
            // was kept."
            for (std::string text : carryNotices_) {
                text[0] = asciiUpper(text[0]);
                infoMessage_(text + ".");
            }
        }
        carryNotices_.clear();
        if (infoMessage_) {
            // Asked after the writer has closed, because relationships are decided only then.
            // Those without a remark are passed over.
            for (const auto& outcome : writer->relationships()) {
                if (auto remark = jet::relationshipRemark(outcome)) {
                    std::string text = *remark;
                    text[0] = asciiUpper(text[0]);
                    infoMessage_(text + ".");
                }
            }
        }
    }
    // For a session that only read, this is all that closing does.
    reader_.reset();
}

void JetSession::discard() noexcept {
    // The carry refers to both the reader and the writer, so it has to go before either of them.
    carry_.reset();
    if (writer_) {
        writer_->discard();
        writer_.reset();
    }
    reader_.reset();
}

}  // namespace velunder::adox
