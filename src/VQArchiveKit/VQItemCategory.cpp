#include "VQItemCategory.h"

namespace {

// Below this many children a scan is faster than a hash.
constexpr qsizetype kIndexFrom = 16;

} // namespace

VQItemCategory::VQItemCategory(const QString& name, VQItemCategory* parent)
    : m_name(name)
    , m_parent(parent)
{ }

VQItemCategory::~VQItemCategory()
{
    // Without recursion, since a tree may be deep: every node below is emptied of its
    // children before it is deleted.
    QList<VQItemCategory*> below = std::move(m_children);
    while (!below.isEmpty()) {
        VQItemCategory* node = below.takeLast();
        below.append(std::move(node->m_children));
        node->m_children.clear();
        node->m_index.reset();
        delete node;
    }
}

void VQItemCategory::setName(const QString& name)
{
    m_name = name;
    if (m_parent && m_parent->m_index)
        m_parent->rebuildIndex();
}

void VQItemCategory::rebuildIndex()
{
    m_index = std::make_unique<QHash<QStringView, VQItemCategory*>>();
    m_index->reserve(m_children.size());
    // Backwards, so that the first of equal names wins.
    for (auto it = m_children.crbegin(); it != m_children.crend(); ++it)
        m_index->insert((*it)->m_name, *it);
}

void VQItemCategory::addLeaf(const QString& path, qsizetype slash, qint64 order)
{
    m_leaves.append({path, slash, order});
    // The first of equal names wins.
    if (m_leafIndex && !m_leafIndex->contains(m_leaves.constLast().name()))
        m_leafIndex->insert(m_leaves.constLast().name(), order);
}

qint64 VQItemCategory::takeLeaf(QStringView name)
{
    if (!m_leafIndex && m_leaves.size() > kIndexFrom) {
        m_leafIndex = std::make_unique<QHash<QStringView, qint64>>();
        m_leafIndex->reserve(m_leaves.size());
        // Backwards, so that the first of equal names wins.
        for (auto it = m_leaves.crbegin(); it != m_leaves.crend(); ++it)
            m_leafIndex->insert(it->name(), it->order);
    }
    if (m_leafIndex)
        return m_leafIndex->value(name, 0);
    for (const Leaf& leaf : std::as_const(m_leaves)) {
        if (leaf.name() == name)
            return leaf.order;
    }
    return 0;
}

VQItemCategory* VQItemCategory::childNamed(QStringView name) const
{
    if (m_index)
        return m_index->value(name, nullptr);
    for (VQItemCategory* child : m_children) {
        if (child->m_name == name)
            return child;
    }
    return nullptr;
}

VQItemCategory* VQItemCategory::appendChild(const QString& name)
{
    return addChild(name, m_children.isEmpty() ? 0 : m_children.constLast()->m_order);
}

VQItemCategory* VQItemCategory::addChild(const QString& name, qint64 order)
{
    auto* child = new VQItemCategory(name, this);
    child->m_order = order;
    // Nearly always the last place: a child comes up after its siblings.
    qsizetype at = m_children.size();
    while (at > 0 && m_children.at(at - 1)->m_order > order)
        --at;
    m_children.insert(at, child);
    if (m_index) {
        m_index->insert(child->m_name, child);
    } else if (m_children.size() >= kIndexFrom) {
        rebuildIndex();
    }
    return child;
}
