/*
 * Answers for a delegate that overrides nothing, and decides from an entry alone whether a rule
 * lets it be extracted. By default nothing is stopped, an entry asked about is accepted, progress
 * and results are dropped and no password is given. The default rule is Ask, which leaves the
 * choice to the delegate's per-entry question.
 */
#include "VQEngineUnpackerDelegate.h"

#include "VQEngineEntry.h"

namespace {

QStringView withoutTrailingSlashes(QStringView path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

bool VQEngineExtractionRule::allows(const VQEngineEntry& entry) const
{
    // Settled before the resource-fork test, so a fork entry passes here too.
    if (kind == Ask)
        return true;
    if (entry.hasResourceForkKey())
        return false;
    if (kind == AllButResourceForks)
        return true;
    // Built on first use and kept, so paths must be final by then. With no paths, every entry is
    // refused.
    if (m_chosen.isEmpty() && !paths.isEmpty())
        m_chosen = QSet<QString>(paths.cbegin(), paths.cend());
    // The entry or any folder above it.
    QStringView candidate = entry.path;
    // With "docs" chosen, "docs/a/b.txt" is looked up whole, then as "docs/a", then as "docs",
    // which matches. "docs2/x" does not, since whole folder names are compared.
    while (!candidate.isEmpty()) {
        if (m_chosen.contains(candidate.toString()))
            return true;
        candidate = withoutTrailingSlashes(candidate);
        const qsizetype slash = candidate.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        candidate = slash == 0 ? candidate.left(1) : withoutTrailingSlashes(candidate.left(slash));
    }
    return false;
}

bool VQEngineUnpackerDelegate::engineShouldStopExtraction(VQEngineUnpacker*)
{
    return false;
}

bool VQEngineUnpackerDelegate::engineShouldStopParsing(VQEngineUnpacker*)
{
    return false;
}

bool VQEngineUnpackerDelegate::engine(VQEngineUnpacker*, const VQEngineEntry&, const QString&)
{
    return true;
}

VQEngineExtractionRule VQEngineUnpackerDelegate::engineExtractionRule(VQEngineUnpacker*)
{
    return {};
}

void VQEngineUnpackerDelegate::engine(VQEngineUnpacker*, const VQEngineEntry&, qint64, qint64,
                                      qint64, qint64)
{ }

void VQEngineUnpackerDelegate::engine(VQEngineUnpacker*, const VQEngineEntry&, double, double) { }

void VQEngineUnpackerDelegate::engine(VQEngineUnpacker*, const VQEngineEntry&, const QString&,
                                      qint32)
{ }

QString VQEngineUnpackerDelegate::engineNeedsPassword(VQEngineUnpacker*)
{
    return QString();
}

QString VQEngineUnpackerDelegate::engine(VQEngineUnpacker*, const VQEngineString&)
{
    return QString();
}
