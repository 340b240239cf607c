/*
 * Opens the spreadsheet library with dlopen on the first XlsxWriter() call and fills a table of
 * function pointers from it. load() either returns the table with each name listed in it resolved
 * or throws, so callers can use those pointers without null checks.
 */
#include "XlsxWriterLibrary.h"

#include "platform/core/Exceptions.h"

#include <dlfcn.h>
#include <type_traits>

namespace {

TXlsxWriterLibrary load()
{
    // Kept loaded until the process ends: workbooks may be built at any time.
    void *handle = dlopen(VELMORA_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw Exception(QStringLiteral("Não foi possível carregar a biblioteca de planilhas %1: %2")
                            .arg(QLatin1String(VELMORA_XLSXWRITER_LIBRARY), QString::fromLocal8Bit(dlerror())));
    TXlsxWriterLibrary lib{};
    auto resolve = [handle](auto &entry, const char *name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
        if (!entry)
            throw Exception(QStringLiteral("A biblioteca de planilhas %1 não tem a função %2")
                                .arg(QLatin1String(VELMORA_XLSXWRITER_LIBRARY), QLatin1String(name)));
    };
// Field and symbol share one spelling here. A field added to the struct needs its own line, since
// lib starts zeroed and an unlisted pointer would stay null.
#define VM_RESOLVE(name) resolve(lib.name, #name)
    VM_RESOLVE(workbook_new_opt);
    VM_RESOLVE(workbook_add_format);
    VM_RESOLVE(workbook_add_worksheet);
    VM_RESOLVE(workbook_validate_sheet_name);
    VM_RESOLVE(workbook_close);
    VM_RESOLVE(lxw_workbook_free);
    VM_RESOLVE(format_set_num_format);
    VM_RESOLVE(worksheet_write_number);
    VM_RESOLVE(worksheet_write_string);
    VM_RESOLVE(worksheet_write_datetime);
    VM_RESOLVE(worksheet_set_column);
    VM_RESOLVE(worksheet_freeze_panes);
    VM_RESOLVE(lxw_strerror);
#undef VM_RESOLVE
    return lib;
}

} // namespace

// The function-local static is initialised once, even if several threads make the first call
// together.
const TXlsxWriterLibrary &XlsxWriter()
{
    // A failed load throws out of the initialisation, so the next call tries again.
    static const TXlsxWriterLibrary lib = load();
    return lib;
}
