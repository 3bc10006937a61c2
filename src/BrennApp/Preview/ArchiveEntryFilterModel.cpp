#include "ArchiveEntryFilterModel.h"

#include "ArchiveEntryModel.h"

ArchiveEntryFilterModel::ArchiveEntryFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // Rows keep the order of the listing; nothing is sorted.
    setDynamicSortFilter(false);
}

void ArchiveEntryFilterModel::setEntryModel(ArchiveEntryModel* model)
{
    m_entries = model;
    setSourceModel(model);
}

void ArchiveEntryFilterModel::reload(const FilterStateList& states, const QString& searchText)
{
    m_admitted = admittedCategories(states);
    if (searchText != m_searchText) {
        m_searchText = searchText;
        // The limit goes first in the pattern, where the matcher reads it; a limit
        // reached counts as no match.
        m_search = searchText.isEmpty()
            ? QRegularExpression()
            : QRegularExpression(QStringLiteral("(*LIMIT_MATCH=%1)").arg(matchLimit) + searchText,
                                 QRegularExpression::CaseInsensitiveOption);
        if (!searchText.isEmpty())
            m_search.optimize();
    }
    invalidateFilter();
}

bool ArchiveEntryFilterModel::nameMatches(const QString& name) const
{
    if (m_searchText.isEmpty())
        return true;
    if (!m_search.isValid())
        return false;
    return m_search.match(name).hasMatch();
}

bool ArchiveEntryFilterModel::hasChildren(const QModelIndex& parent) const
{
    // A folder whose children are all filtered out can still be opened; it shows nothing.
    if (!m_entries)
        return false;
    return m_entries->hasChildren(mapToSource(parent));
}

bool ArchiveEntryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_entries)
        return false;
    const QModelIndex row = m_entries->index(sourceRow, 0, sourceParent);
    if (!sourceParent.isValid())
        return m_entries->hasFileEntry(row);
    if (m_entries->isDirectory(row))
        return true;
    if (!(m_admitted & int(m_entries->category(row))))
        return false;
    return nameMatches(m_entries->name(row));
}
