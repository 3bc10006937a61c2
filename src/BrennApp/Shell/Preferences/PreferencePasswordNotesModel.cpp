/*
 * Serves the note list to the table view and decides, per row, between the password and a mask.
 * Two pieces of state drive that choice: the table-wide masked flag and the set of revealed notes.
 * The setters change them and emit the signals that make the view ask data() again.
 */
#include "PreferencePasswordNotesModel.h"

#include "BrennApp/Common/StringLocalized.h"

namespace {
constexpr int kMaskLength = 8;
constexpr QChar kBullet(0x25CF);
} // namespace

PreferencePasswordNotesModel::PreferencePasswordNotesModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

QString PreferencePasswordNotesModel::maskText()
{
    return QString(kMaskLength, kBullet);
}

void PreferencePasswordNotesModel::setNotes(QList<std::shared_ptr<PassowrdNote>> notes)
{
    beginResetModel();
    m_notes = std::move(notes);
    QSet<const PassowrdNote*> listed;
    for (const auto& note : std::as_const(m_notes)) {
        // Reveals are matched by object address, so a note stays revealed only if the new list
        // holds the same object. Dropping the other addresses keeps a later object at a reused
        // address from appearing revealed.
        if (m_revealed.contains(note.get()))
            listed.insert(note.get());
    }
    m_revealed = listed;
    endResetModel();
}

void PreferencePasswordNotesModel::setMasked(bool masked)
{
    if (m_masked == masked)
        return;
    m_masked = masked;
    // With no rows the last index would be row -1, which is invalid.
    if (!m_notes.isEmpty())
        emit dataChanged(index(0, passwordColumn), index(rowCount() - 1, revealColumn));
}

bool PreferencePasswordNotesModel::isRevealed(int row) const
{
    return row >= 0 && row < m_notes.size() && m_revealed.contains(m_notes.at(row).get());
}

void PreferencePasswordNotesModel::setRevealed(int row, bool revealed)
{
    // A bad row or an unchanged state ends here, so no needless dataChanged is emitted.
    if (row < 0 || row >= m_notes.size() || isRevealed(row) == revealed)
        return;
    if (revealed)
        m_revealed.insert(m_notes.at(row).get());
    else
        m_revealed.remove(m_notes.at(row).get());
    emit dataChanged(index(row, passwordColumn), index(row, revealColumn));
}

bool PreferencePasswordNotesModel::showsPassword(int row) const
{
    return !m_masked || isRevealed(row);
}

QString PreferencePasswordNotesModel::passwordOf(int row) const
{
    // There is no range check here: callers must pass an existing row, as data() does.
    return m_notes.at(row)->password().value_or(QString());
}

int PreferencePasswordNotesModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent, being a cell, has no children.
    return parent.isValid() ? 0 : int(m_notes.size());
}

int PreferencePasswordNotesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PreferencePasswordNotesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_notes.size())
        return {};
    const int row = index.row();
    // Tested before the column and the mask, so it gives the stored password from either column.
    if (role == passwordRole)
        return passwordOf(row);
    if (index.column() == passwordColumn) {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        const QString password = passwordOf(row);
        // A note without a password shows nothing, masked or not.
        if (password.isEmpty() || showsPassword(row))
            return password;
        // Accessibility clients get words for a hidden password, not a run of bullets.
        return role == Qt::DisplayRole ? maskText()
                                       : localized("PreferencePasswordVC.notes.hiddenPassword");
    }
    if (index.column() == revealColumn && role == Qt::CheckStateRole)
        return isRevealed(row) ? Qt::Checked : Qt::Unchecked;
    if (index.column() == revealColumn && role == Qt::ToolTipRole)
        return localized("PreferencePasswordVC.notes.revealColumn.toolTip");
    return {};
}

bool PreferencePasswordNotesModel::setData(const QModelIndex& index, const QVariant& value,
                                           int role)
{
    if (!index.isValid() || index.column() != revealColumn || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked reveals; any other state, a partial check included, hides the row again.
    setRevealed(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags PreferencePasswordNotesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == revealColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant PreferencePasswordNotesModel::headerData(int section, Qt::Orientation orientation,
                                                  int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == passwordColumn)
        return localized("PreferencePasswordVC.notes.passwordColumn");
    if (section == revealColumn)
        return localized("PreferencePasswordVC.notes.revealColumn");
    return {};
}
