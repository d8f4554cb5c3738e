#pragma once

#include <QString>
#include <QStringList>

// The rows of the method list, grouped by family: the CRCs, XXH3-64 and XXH128, MD5, SHA-1,
// SHA-2 (SHA-224 ... SHA-512), SHA-3 (SHA3-224 ... SHA3-512), BLAKE2b-512 and BLAKE3. The rows
// are not in the order of the engine's method numbers: go between them by name with
// hashMethodNumber and hashMethodName, never by row.
const QStringList& hashMethodNames();

// The method name that equals `name` without regard to case, in its own spelling; empty when
// `name` names none of the methods.
QString canonicalHashName(const QString& name);

// Between the names of the method list and the engine's method numbers (SW_METHOD_*): 0 for a
// name that is none of the methods, an empty name for a number outside them.
int hashMethodNumber(const QString& name);
QString hashMethodName(int engineNumber);
