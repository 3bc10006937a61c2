// The outline's narrowing of an ArchiveEntryModel by the type filter and the search text.
// The top level is shown whole (every entry that has a record); below it folders always
// pass, and a file passes when its type is admitted and its name matches the search (a
// regular expression, any case, anywhere in the name). A folder keeps its expander when
// all its children are filtered out.
#pragma once

#include "FileFilterOptions.h"

#include <QRegularExpression>
#include <QSortFilterProxyModel>

class ArchiveEntryModel;

class ArchiveEntryFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    /// A match that takes more steps than this counts as no match, so that a pattern
    /// that backtracks without end cannot hold the window.
    static constexpr int matchLimit = 5000;

    explicit ArchiveEntryFilterModel(QObject* parent = nullptr);

    void setEntryModel(ArchiveEntryModel* model);
    ArchiveEntryModel* entryModel() const { return m_entries; }

    /// Applies both filters anew: the pattern is compiled here, once for the whole pass.
    void reload(const FilterStateList& states, const QString& searchText);
    QString searchText() const { return m_searchText; }
    /// Whether the current search text is a pattern at all (a lone "[" is not).
    bool searchIsValid() const { return m_search.isValid(); }

    /// Whether a name passes the search: an empty text lets every name pass, an invalid
    /// pattern none.
    bool nameMatches(const QString& name) const;

    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ArchiveEntryModel* m_entries = nullptr;
    int m_admitted = int(FileFilterOptions::all);
    QString m_searchText;
    QRegularExpression m_search;
};
