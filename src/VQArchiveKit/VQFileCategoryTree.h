// A tree of path components. The preview listing adds every entry path to it and then
// walks it to find the folders that an archive implies without listing them.
#pragma once

#include "VQArchiveKitExport.h"
#include "VQItemCategory.h"

#include <QStringList>

#include <memory>

class VQARCHIVEKIT_EXPORT VQFileCategoryTree
{
public:
    VQFileCategoryTree();

    VQItemCategory* root() const { return m_root.get(); }
    const QStringList& pathArray() const { return m_pathArray; }
    void setPathArray(const QStringList& paths) { m_pathArray = paths; }

    /// The first child of node named exactly name, or none.
    VQItemCategory* getChildCategory(VQItemCategory* node, const QString& name) const;
    /// That child if it exists, else a new last child of node.
    VQItemCategory* addChildCategory(VQItemCategory* node, const QString& name);
    /// The node reached from the root along the components; none as soon as one is
    /// missing; the root for an empty list.
    VQItemCategory* getCategory(const QStringList& components) const;
    /// Adds the nodes of the components that are missing.
    void addCategory(const QStringList& components);
    /// Records a "/"-separated entry path for impliedPaths(): the nodes of its folders
    /// are made as addCategory() makes them, and the one it ends at is marked listed. The
    /// last component gets a node only once it is the folder of another path (most are
    /// files, and the listing needs nodes for folders only).
    void addPath(const QString& path);
    /// The paths of the nodes no added path ends at, root excluded, in pre-order: what
    /// dumpTree() gives minus the added paths.
    QStringList impliedPaths() const;

    /// Appends the path of every node to pathArray, in pre-order: a node before its
    /// children, children in order of insertion, the root's empty path first.
    void dumpTree();
    void dumpCategory(VQItemCategory* node, int depth);

private:
    void dumpNode(VQItemCategory* node, const QString& path);
    static void collectImplied(const VQItemCategory* node, const QString& path, QStringList& paths);

    std::unique_ptr<VQItemCategory> m_root;
    QStringList m_pathArray;
    VQItemCategory* folderNode(VQItemCategory* parent, const QString& path, qsizetype end,
                               qint64 order);

    // The folder node of the last added path: entries of a folder come one after another.
    QString m_lastFolderPath;
    VQItemCategory* m_lastFolder = nullptr;
    qint64 m_added = 0;
};
