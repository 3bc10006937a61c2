// What the library shows to its programs. The library is built with hidden visibility, so
// only what carries VQARCHIVEKIT_EXPORT can be linked against: the wrappers, the entry
// tree, the file utilities, the questions, and the engine's value types they hand out.
#pragma once

#include <QtCore/qglobal.h>

#if defined(VQARCHIVEKIT_BUILDING)
#define VQARCHIVEKIT_EXPORT Q_DECL_EXPORT
#else
#define VQARCHIVEKIT_EXPORT Q_DECL_IMPORT
#endif
