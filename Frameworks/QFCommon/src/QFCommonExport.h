#pragma once

#include <QtGlobal>

// Marks what the QFCommon library exports.
#if defined(QFCOMMON_LIBRARY)
#define QFCOMMON_EXPORT Q_DECL_EXPORT
#else
#define QFCOMMON_EXPORT Q_DECL_IMPORT
#endif
