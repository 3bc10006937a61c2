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
    /// When the node's name first came up among the paths added to the tree (0 for nodes
    /// made otherwise); children made by VQFileCategoryTree::addPath() keep this order.
    qint64 order() const { return m_order; }

    /// The first child named exactly name, or none.
    VQItemCategory* childNamed(QStringView name) const;
    /// Appends a new child; the node owns it.
    VQItemCategory* appendChild(const QString& name);
    /// A new child placed after every child of a lower order; the node owns it.
    VQItemCategory* addChild(const QString& name, qint64 order);

    /// A path that ends in this node's folder without a node of its own (a file, most
    /// likely): its last component after the "/" at slash, and when it was added.
    void addLeaf(const QString& path, qsizetype slash, qint64 order);
    /// The order of the first leaf named name; 0 when there is none.
    qint64 takeLeaf(QStringView name);

private:
    void rebuildIndex();

    QString m_name;
    VQItemCategory* m_parent = nullptr;
    QList<VQItemCategory*> m_children;
    bool m_listed = false;
    qint64 m_order = 0;
    /// Name look-up for nodes with many children (folders of thousands of files).
    std::unique_ptr<QHash<QStringView, VQItemCategory*>> m_index;
    struct Leaf
    {
        QString path;
        qsizetype slash;
        qint64 order;
        QStringView name() const { return QStringView(path).mid(slash + 1); }
    };
    QList<Leaf> m_leaves;
    /// Name look-up of the leaves, made when a folder with many of them is searched.
    std::unique_ptr<QHash<QStringView, qint64>> m_leafIndex;
};
