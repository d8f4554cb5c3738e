#pragma once

#include <QString>
#include <QStringList>

// "CRC16", "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512", "BLAKE2b-512": the rows of the method
// list, in the order of the engine's method numbers (row + 1).
const QStringList& hashMethodNames();

// The method name that equals `name` without regard to case, in its own spelling; empty when
// `name` names none of the methods.
QString canonicalHashName(const QString& name);

// Between the names of the method list and the engine's method numbers (SW_METHOD_*): 0 for a
// name that is none of the methods, an empty name for a number outside them.
int hashMethodNumber(const QString& name);
QString hashMethodName(int engineNumber);
