#include "VQEngineUnpackerDelegate.h"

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
