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

bool VQFileCategoryTree::addPath(QStringView path)
{
    VQItemCategory* node = m_root.get();
    qsizetype start = 0;
    const qsizetype lastSlash = path.lastIndexOf(QLatin1Char('/'));
    if (m_lastFolder && lastSlash > 0 && path.left(lastSlash) == m_lastFolderPath) {
        node = m_lastFolder;
        start = lastSlash + 1;
    }
    while (start <= path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        const QStringView component = path.mid(start, end - start);
        VQItemCategory* child = node->childNamed(component);
        node = child ? child : node->appendChild(component.toString());
        if (end == lastSlash && lastSlash > 0 && node != m_lastFolder) {
            m_lastFolder = node;
            m_lastFolderPath = path.left(lastSlash).toString();
        }
        start = end + 1;
    }
    const bool listed = node->isListed();
    node->setListed(true);
    return listed;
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
