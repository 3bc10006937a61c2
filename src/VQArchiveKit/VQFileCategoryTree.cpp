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

void VQFileCategoryTree::addPath(QStringView path)
{
    VQItemCategory* node = m_root.get();
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        const QStringView component = path.mid(start, end - start);
        VQItemCategory* child = node->childNamed(component);
        node = child ? child : node->appendChild(component.toString());
        start = end + 1;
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
    m_pathArray.append(path);
    for (VQItemCategory* child : node->children())
        dumpNode(child, VQLAArchivePath::join(path, child->name()));
}
