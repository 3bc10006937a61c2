/*
 * Keeps entry paths as a tree of their components and lists node paths from it in pre-order.
 * addPath() makes nodes for the folders of a path and leaves its last component as a leaf of the
 * parent; folderNode() turns such a leaf into a node when a later path goes through it. The listed
 * mark then tells added folders from implied ones, which impliedPaths() collects. The last folder
 * is remembered between calls, so its node must stay in the tree.
 */
#include "VQFileCategoryTree.h"

#include "VQLAArchivePath.h"

VQFileCategoryTree::VQFileCategoryTree()
    : m_root(std::make_unique<VQItemCategory>(QString(QLatin1String("")), nullptr))
{ }

VQItemCategory* VQFileCategoryTree::getChildCategory(VQItemCategory* node,
                                                     const QString& name) const
{
    return node ? node->childNamed(name) : nullptr;
}

VQItemCategory* VQFileCategoryTree::addChildCategory(VQItemCategory* node, const QString& name)
{
    if (!node)
        return nullptr;
    if (VQItemCategory* existing = node->childNamed(name))
        return existing;
    return node->appendChild(name);
}

VQItemCategory* VQFileCategoryTree::getCategory(const QStringList& components) const
{
    VQItemCategory* node = m_root.get();
    for (const QString& component : components) {
        node = getChildCategory(node, component);
        if (!node)
            return nullptr;
    }
    return node;
}

void VQFileCategoryTree::addCategory(const QStringList& components)
{
    if (getCategory(components))
        return;
    VQItemCategory* node = m_root.get();
    for (const QString& component : components)
        node = addChildCategory(node, component);
}

VQItemCategory* VQFileCategoryTree::folderNode(VQItemCategory* parent, const QString& path,
                                               qsizetype end, qint64 order)
{
    // In "a/bc/d" with end 4, the slash before it is at 1, so the name is the two characters from
    // 2 on, "bc".
    const qsizetype start = path.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    const QStringView name = QStringView(path).mid(start, end - start);
    if (VQItemCategory* existing = parent->childNamed(name))
        return existing;
    // A path added before as a file of its own becomes a folder: listed, in its place.
    const qint64 leaf = parent->takeLeaf(name);
    // The new node takes the order number of the leaf it replaces, which keeps its place among its
    // siblings; a folder first seen here gets the number of the current path.
    VQItemCategory* node = parent->addChild(name.toString(), leaf != 0 ? leaf : order);
    node->setListed(leaf != 0);
    return node;
}

void VQFileCategoryTree::addPath(const QString& path)
{
    // Counts from 1, because folderNode() reads 0 from takeLeaf() as no such leaf.
    const qint64 order = ++m_added;
    VQItemCategory* node = m_root.get();
    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    if (lastSlash >= 0) {
        if (m_lastFolder && QStringView(path).left(lastSlash) == m_lastFolderPath) {
            node = m_lastFolder;
        } else {
            // For "a/b/c.txt" end stops at 1 and 3, which gives the nodes "a" and "b".
            for (qsizetype end = path.indexOf(QLatin1Char('/')); end >= 0 && end <= lastSlash;
                 end = path.indexOf(QLatin1Char('/'), end + 1))
                node = folderNode(node, path, end, order);
            m_lastFolder = node;
            m_lastFolderPath = path.left(lastSlash);
        }
    }
    // If "a/b" came first, "a" has a node that is not listed; adding "a" marks that node here
    // instead of making a leaf beside it.
    if (VQItemCategory* folder = node->childNamed(QStringView(path).mid(lastSlash + 1)))
        folder->setListed(true);
    else
        node->addLeaf(path, lastSlash, order);
}

QStringList VQFileCategoryTree::impliedPaths() const
{
    QStringList paths;
    collectImplied(m_root.get(), QString(), paths);
    return paths;
}

void VQFileCategoryTree::collectImplied(const VQItemCategory* node, const QString& path,
                                        QStringList& paths)
{
    // Depth first with a stack of our own: entry paths may be deep.
    struct Frame
    {
        const VQItemCategory* node;
        QString path;
        qsizetype next = 0;
    };
    QList<Frame> stack{{node, path}};
    while (!stack.isEmpty()) {
        Frame& top = stack.last();
        if (top.next >= top.node->children().size()) {
            stack.removeLast();
            continue;
        }
        const VQItemCategory* child = top.node->children().at(top.next++);
        // Listed entries without anything below them are most of a tree: no path for them.
        if (child->isListed() && child->children().isEmpty())
            continue;
        QString childPath = VQLAArchivePath::join(top.path, child->name());
        if (!child->isListed())
            paths.append(childPath);
        // The append may move the frames, so top must not be used after it. Its next was advanced
        // already, and the walk resumes there once the child's frame is gone.
        stack.append({child, std::move(childPath)});
    }
}

void VQFileCategoryTree::dumpTree()
{
    dumpCategory(m_root.get(), 0);
}

void VQFileCategoryTree::dumpCategory(VQItemCategory* node, int depth)
{
    Q_UNUSED(depth)
    if (!node)
        return;
    // The node's path from its ancestors' names; below it, each path is made once from
    // its parent's.
    QString prefix;
    // Goes from the nearest ancestor up to the root, putting each name in front of what is there.
    for (VQItemCategory* ancestor = node->parent(); ancestor; ancestor = ancestor->parent())
        prefix = VQLAArchivePath::join(ancestor->name(), prefix);
    dumpNode(node, VQLAArchivePath::join(prefix, node->name()));
}

void VQFileCategoryTree::dumpNode(VQItemCategory* node, const QString& path)
{
    // Pre-order with a stack of our own, like collectImplied().
    struct Frame
    {
        const VQItemCategory* node;
        QString path;
        qsizetype next = 0;
    };
    // The array is not cleared first, so a second dump adds its paths after those of the first.
    m_pathArray.append(path);
    QList<Frame> stack{{node, path}};
    while (!stack.isEmpty()) {
        Frame& top = stack.last();
        if (top.next >= top.node->children().size()) {
            stack.removeLast();
            continue;
        }
        const VQItemCategory* child = top.node->children().at(top.next++);
        QString childPath = VQLAArchivePath::join(top.path, child->name());
        m_pathArray.append(childPath);
        stack.append({child, std::move(childPath)});
    }
}
