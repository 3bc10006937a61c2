// A node of VQFileCategoryTree: one path component, its parent node and the nodes below
// it in order of insertion. A node owns its children; the parent pointer is not owning.
#pragma once

#include "VQArchiveKitExport.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class VQARCHIVEKIT_EXPORT VQItemCategory
{
public:
    VQItemCategory(const QString& name, VQItemCategory* parent);
    ~VQItemCategory();
    VQItemCategory(const VQItemCategory&) = delete;
    VQItemCategory& operator=(const VQItemCategory&) = delete;

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    VQItemCategory* parent() const { return m_parent; }
    void setParent(VQItemCategory* parent) { m_parent = parent; }
    const QList<VQItemCategory*>& children() const { return m_children; }

    /// Whether a path added to the tree ends at this node (rather than only passing it).
    bool isListed() const { return m_listed; }
    void setListed(bool listed) { m_listed = listed; }

    /// The first child named exactly name, or none.
    VQItemCategory* childNamed(QStringView name) const;
    /// Appends a new child; the node owns it.
    VQItemCategory* appendChild(const QString& name);

private:
    void rebuildIndex();

    QString m_name;
    VQItemCategory* m_parent = nullptr;
    QList<VQItemCategory*> m_children;
    bool m_listed = false;
    /// Name look-up for nodes with many children (folders of thousands of files).
    std::unique_ptr<QHash<QStringView, VQItemCategory*>> m_index;
};
