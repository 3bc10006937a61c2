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
    auto* child = new VQItemCategory(name, this);
    m_children.append(child);
    if (m_index) {
        m_index->insert(child->m_name, child);
    } else if (m_children.size() >= kIndexFrom) {
        rebuildIndex();
    }
    return child;
}
