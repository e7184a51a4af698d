// A form-encoded request body as the gateway decodes it.
#if __has_include("host/gateway/TFormText.h")
#include "host/gateway/TFormText.h"
#else
#include "host/TFormText.h"
#endif

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text;
    QString error;
    TFormText::Decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &text,
                      &error);
    return 0;
}
