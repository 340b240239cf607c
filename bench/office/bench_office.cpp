// Timing harness for the spreadsheet export: 100,000 rows of 10 cells (text, numbers, a
// date, a date and time) written through the workbook class, beside raw libxlsxwriter in its
// constant-memory mode writing the same cells in the same run (the anchor).
//   bench_office [rows] [repeats]      (default: 100000 6)
// Prints cells per second (by elapsed and by CPU time), the peak memory above the start of
// each run, the file sizes and the ratios.
#include "bench/BenchProcess.h"
#include "platform/office/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int kColumns = 10;
const char *const kHeader[kColumns] = {"NOME", "CODIGO", "V1", "V2", "V3", "V4", "V5", "QTDE", "DATA", "MOMENTO"};

// Source rows, made before any timing in the form each writer takes: UTF-8 text and
// lxw_datetime for the raw writer, QString, QDate and QDateTime for the workbook class. The
// writers cycle through them; the row number makes every row of the sheet distinct.
struct Source {
    static constexpr int kDistinct = 4096;
    struct Raw {
        QByteArray name, code;
        double numbers[5];
        int integer;
        lxw_datetime date, dateTime;
    };
    struct Qt {
        QString name, code;
        double numbers[5];
        int integer;
        QDate date;
        QDateTime dateTime;
    };
    std::vector<Raw> raw;
    std::vector<Qt> qt;

    Source()
    {
        for (int i = 0; i < kDistinct; ++i) {
            Raw r;
            r.name = QStringLiteral("%1 - Cliente Açougue São João %2").arg(i / 7).arg(i % 97).toUtf8();
            r.code = QStringLiteral("C%1").arg(i * 37 % 1000003, 6, 10, QChar('0')).toUtf8();
            for (int k = 0; k < 5; ++k) r.numbers[k] = (i * 7919 % 100000) / (k + 3.0);
            r.integer = i % 1000;
            const int y = 2020 + i % 6, m = 1 + i % 12, d = 1 + i % 28, hh = i % 24, mm = i % 60, ss = i * 7 % 60;
            r.date = {y, m, d, 0, 0, 0};
            r.dateTime = {y, m, d, hh, mm, double(ss)};
            Qt q;
            q.name = QString::fromUtf8(r.name);
            q.code = QString::fromUtf8(r.code);
            std::copy(std::begin(r.numbers), std::end(r.numbers), q.numbers);
            q.integer = r.integer;
            q.date = QDate(y, m, d);
            q.dateTime = QDateTime(q.date, QTime(hh, mm, ss));
            raw.push_back(std::move(r));
            qt.push_back(std::move(q));
        }
    }
};

void writeWorkbook(const Source &src, int rows, const QString &file)
{
    TWorkbook book;
    for (int c = 0; c < kColumns; ++c) book.WriteText(0, 0, c, QString::fromLatin1(kHeader[c]));
    for (int i = 0; i < rows; ++i) {
        const Source::Qt &r = src.qt[size_t(i % Source::kDistinct)];
        const int row = i + 1;
        book.WriteText(0, row, 0, r.name);
        book.WriteText(0, row, 1, r.code);
        for (int k = 0; k < 5; ++k) book.WriteNumber(0, row, 2 + k, r.numbers[k] + i);
        book.WriteNumber(0, row, 7, r.integer);
        book.WriteDate(0, row, 8, r.date);
        book.WriteDateTime(0, row, 9, r.dateTime);
    }
    book.SaveAs(file);
}

void writeRaw(const Source &src, int rows, const QString &file)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook *wb = workbook_new_opt(name.constData(), &options);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c < kColumns; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), kHeader[c], nullptr);
    for (int i = 0; i < rows; ++i) {
        const Source::Raw &r = src.raw[size_t(i % Source::kDistinct)];
        const lxw_row_t row = lxw_row_t(i + 1);
        worksheet_write_string(ws, row, 0, r.name.constData(), nullptr);
        worksheet_write_string(ws, row, 1, r.code.constData(), nullptr);
        for (int k = 0; k < 5; ++k) worksheet_write_number(ws, row, lxw_col_t(2 + k), r.numbers[k] + i, nullptr);
        worksheet_write_number(ws, row, 7, r.integer, nullptr);
        lxw_datetime d = r.date, dt = r.dateTime;
        worksheet_write_datetime(ws, row, 8, &d, date);
        worksheet_write_datetime(ws, row, 9, &dt, dateTime);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) std::fprintf(stderr, "raw libxlsxwriter failed\n");
}

struct Result {
    double seconds = 0;
    double cpu = 0;
    long peakAboveStartKB = 0;
    qint64 bytes = 0;
};

Result measure(const std::function<void()> &run, const QString &file)
{
    QFile::remove(file);
    resetPeak();
    const long start = statusKB("VmRSS:");
    QElapsedTimer t;
    const double cpu0 = cpuSeconds();
    t.start();
    run();
    Result r;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.cpu = cpuSeconds() - cpu0;
    r.peakAboveStartKB = statusKB("VmHWM:") - start;
    r.bytes = QFileInfo(file).size();
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 6;
    const double cells = double(rows) * kColumns;
    const Source src;
    QTemporaryDir dir;
    const QString ours = dir.filePath("workbook.xlsx"), raw = dir.filePath("raw.xlsx");

    std::vector<double> oursRate, rawRate, oursCpuRate, rawCpuRate;
    long oursPeak = 0, rawPeak = 0;
    qint64 oursBytes = 0, rawBytes = 0;
    for (int i = 0; i < repeats; ++i) {
        // Alternated, each first in turn, so that both see the same machine load and
        // neither always runs while the other's file is being flushed. The workbook class
        // goes first, so that its peak is measured on a fresh process.
        Result a, b;
        if (i % 2 == 1) {
            a = measure([&] { writeRaw(src, rows, raw); }, raw);
            b = measure([&] { writeWorkbook(src, rows, ours); }, ours);
        } else {
            b = measure([&] { writeWorkbook(src, rows, ours); }, ours);
            a = measure([&] { writeRaw(src, rows, raw); }, raw);
        }
        rawRate.push_back(cells / a.seconds);
        oursRate.push_back(cells / b.seconds);
        rawCpuRate.push_back(cells / a.cpu);
        oursCpuRate.push_back(cells / b.cpu);
        rawPeak = std::max(rawPeak, a.peakAboveStartKB);
        oursPeak = std::max(oursPeak, b.peakAboveStartKB);
        rawBytes = a.bytes;
        oursBytes = b.bytes;
    }
    const double o = median(oursRate), r = median(rawRate);
    const double oc = median(oursCpuRate), rc = median(rawCpuRate);
    std::printf("%d x %d cells, median of %d (cells/s by elapsed time, and by CPU time of the process)\n", rows,
                kColumns, repeats);
    std::printf("  raw libxlsxwriter (constant memory): %8.0f cells/s %8.0f CPU  peak +%5.1f MiB  %8.1f KiB\n", r,
                rc, rawPeak / 1024.0, rawBytes / 1024.0);
    std::printf("  workbook class                     : %8.0f cells/s %8.0f CPU  peak +%5.1f MiB  %8.1f KiB\n", o,
                oc, oursPeak / 1024.0, oursBytes / 1024.0);
    std::printf("  ratio workbook / raw: %.2fx cells/s, %.2fx by CPU time (target >= 0.90); "
                "peak +%.1f MiB (target <= 32)\n",
                o / r, oc / rc, oursPeak / 1024.0);
    return 0;
}
