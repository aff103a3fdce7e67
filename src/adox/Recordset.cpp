/*
 * Reads one table through a forward cursor and adds rows to it through the same set of fields.
 * Open builds a field for each column target of the session and moves to the first row; Next
 * advances the cursor and copies its row into the fields. For a new row, Append turns on editing_,
 * the SetValue calls convert and keep engine values, and Post hands them to the session in field
 * order. The fields check editing_ through their owner_ pointer, so the three steps must come in
 * that order.
 */
#include "adox/Recordset.h"

#include "adox/AdoError.h"
#include "adox/JetSchema.h"
#include "adox/JetSession.h"
#include "common/AsciiCase.h"

namespace velunder::adox {

void Field::SetValue(const Variant& v) {
    if (!owner_ || !owner_->editing_) {
        throw AdoError("Field \"" + target_.name + "\" can only be set on a new row (Append)");
    }
    // Conversion comes first: if it raises, both the stored and the visible value keep what they
    // held before.
    stored_ = toJetValue(v, target_);
    value_ = v;
}

void Field::SetValue(Variant&& v) {
    if (!owner_ || !owner_->editing_) {
        throw AdoError("Field \"" + target_.name + "\" can only be set on a new row (Append)");
    }
    // The value must be converted before the move on the next line, which may leave v empty.
    stored_ = toJetValue(v, target_);
    value_ = std::move(v);
}

void Field::SetEngineValue(jet::Value v) {
    if (!owner_ || !owner_->editing_) {
        throw AdoError("Field \"" + target_.name + "\" can only be set on a new row (Append)");
    }
    stored_ = std::move(v);
    value_ = Variant();
}

void Recordset::requireActive() const {
    if (!active_)
        throw AdoError("Operation is not allowed when the object is closed.");
}

void Recordset::Open() {
    if (active_)
        throw AdoError("Operation is not allowed when the object is open.");
    if (!connection_ || !connection_->Connected()) {
        throw AdoError(
            "The connection cannot be used to perform this operation. It is either "
            "closed or invalid in this context.");
    }
    JetSession& s = connection_->session();
    std::vector<FieldTarget> targets = s.fieldTargets(table_);
    // Clearing before resizing gives fresh fields, so no converted value survives from an earlier
    // Open. References handed out by Fields or FieldByName do not outlive this.
    fields_.clear();
    fields_.resize(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        jet::ColumnDef def;
        def.type = targets[i].type;
        fields_[i].owner_ = this;
        fields_[i].target_ = targets[i];
        fields_[i].target_.table = table_;
        fields_[i].type_ = adoType(def);
    }
    // Must be set before First, which refuses to run on a closed record set.
    active_ = true;
    editing_ = false;
    First();
}

void Recordset::Close() {
    active_ = false;
    editing_ = false;
    eof_ = true;
    cursor_.reset();
    fields_.clear();
}

int64_t Recordset::RecordCount() const {
    requireActive();
    return static_cast<int64_t>(connection_->session().rowCount(table_));
}

void Recordset::First() {
    requireActive();
    JetSession& s = connection_->session();
    cursor_.reset();
    eof_ = true;
    // A table read from a file is scanned even when its definition counts no rows: rows the
    // count leaves out are found, and reported, instead of being skipped.
    if (s.writing()) {
        // While the session is writing there is no cursor: the fields are empty, Eof stays true
        // and Next raises.
        for (auto& f : fields_)
            f.value_ = Variant();
        return;
    }
    cursor_.emplace(s.rows(table_));
    showRow();
}

void Recordset::Next() {
    requireActive();
    if (eof_ || !cursor_)
        throw AdoError("Either BOF or EOF is True, or the current record has been deleted.");
    cursor_->MoveNext();
    showRow();
}

void Recordset::showRow() {
    eof_ = cursor_->Eof();
    const std::vector<jet::Value>& row = cursor_->Row();
    for (size_t i = 0; i < fields_.size(); ++i) {
        // A row with fewer values than there are fields leaves the remaining fields empty.
        fields_[i].value_ = i < row.size() ? fromJetValue(row[i]) : Variant();
    }
}

ForwardCursor Recordset::TakeRows() {
    requireActive();
    if (!cursor_)
        throw AdoError("Either BOF or EOF is True, or the current record has been deleted.");
    ForwardCursor rows = std::move(*cursor_);
    // Moving the cursor out does not empty the optional, so it is reset here; otherwise a later
    // Next would get past the cursor check in TakeRows and use a moved-from cursor.
    cursor_.reset();
    eof_ = true;
    for (auto& f : fields_)
        f.value_ = Variant();
    return rows;
}

Field& Recordset::Fields(int index) {
    requireActive();
    if (index < 0 || index >= FieldCount()) {
        throw AdoError(
            "Item cannot be found in the collection corresponding to the requested name "
            "or ordinal: field " +
            std::to_string(index) + " of table \"" + table_ + "\"");
    }
    return fields_[static_cast<size_t>(index)];
}

Field& Recordset::FieldByName(std::string_view name) {
    requireActive();
    for (auto& f : fields_) {
        if (sameIgnoringAsciiCase(f.Name(), name))
            return f;
    }
    throw AdoError(
        "Item cannot be found in the collection corresponding to the requested name or "
        "ordinal: field \"" +
        std::string(name) + "\" of table \"" + table_ + "\"");
}

void Recordset::Append() {
    requireActive();
    editing_ = true;
    for (auto& f : fields_) {
        f.value_ = Variant();
        // An unset stored_ is how Post tells a field that was never set from one set to null.
        f.stored_.reset();
    }
}

void Recordset::Post() {
    requireActive();
    if (!editing_)
        throw AdoError("Post needs a row started with Append");
    // The converted values move into the row and back when it is refused, so that it can be
    // posted again as it stands.
    row_.clear();
    // Moving out of stored_ leaves the optional engaged, which lets the catch block below see
    // which fields had a value. The row follows the order of fields_, so row_[i] belongs to
    // fields_[i].
    for (auto& f : fields_) {
        // A field never set is null, except a Yes/No column, which Jet keeps as No.
        row_.push_back(f.stored_                                    ? std::move(*f.stored_)
                       : f.target_.type == jet::ColumnType::Boolean ? jet::Value(false)
                                                                    : jet::Value(jet::Null{}));
    }
    try {
        connection_->session().appendRow(table_, row_);
    } catch (...) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].stored_) {
                *fields_[i].stored_ = std::move(row_[i]);
            }
        }
        throw;
    }
    // Reached only when the row was accepted; after a refusal editing stays on, so fields can be
    // changed and Post called again.
    editing_ = false;
}

}  // namespace velunder::adox
