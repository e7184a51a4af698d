// An update package as the signing tool and the updater check it, before any signature.
#include "tests/fuzz/FuzzQt.h"
#include "updater/TPackageCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQt::ensureCoreApp();
    QString error;
    TPackageCheck(QString(), -1)
        .Check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    return 0;
}
