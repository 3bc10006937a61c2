// The rows of the Password pane's notes table: one saved password note each, in the order
// the password book gives them. A note is shown masked unless the table shows passwords
// in clear or its own row is revealed (the second column, a check box per row).
#pragma once

#include "BrennApp/Common/PassowrdNote.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

#include <memory>

class PreferencePasswordNotesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int passwordColumn = 0;
    static constexpr int revealColumn = 1;
    /// The note's password as stored, whatever the table shows.
    static constexpr int passwordRole = Qt::UserRole + 1;

    explicit PreferencePasswordNotesModel(QObject* parent = nullptr);

    /// The mask a hidden note shows: always the same length, so it tells nothing.
    static QString maskText();

    const QList<std::shared_ptr<PassowrdNote>>& notes() const { return m_notes; }
    /// Replaces the rows; a note still listed stays revealed.
    void setNotes(QList<std::shared_ptr<PassowrdNote>> notes);

    bool isMasked() const { return m_masked; }
    /// Masked: every row hidden but those revealed. Not masked: every row in clear.
    void setMasked(bool masked);
    bool isRevealed(int row) const;
    void setRevealed(int row, bool revealed);
    /// Whether the row shows its password now.
    bool showsPassword(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString passwordOf(int row) const;

    QList<std::shared_ptr<PassowrdNote>> m_notes;
    QSet<const PassowrdNote*> m_revealed;
    bool m_masked = true;
};
