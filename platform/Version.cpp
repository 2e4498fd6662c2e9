/*
 * Joins the four QL_VERSION numbers into the program's dotted version text.
 */
#include "platform/Version.h"

QString VersionText() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(QL_VERSION_MAJOR)
        .arg(QL_VERSION_MINOR)
        .arg(QL_VERSION_PATCH)
        .arg(QL_VERSION_TWEAK);
}
