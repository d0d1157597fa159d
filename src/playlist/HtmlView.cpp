// The HTML view of HtmlView.h.
#include "playlist/HtmlView.h"

#include "base/Text.h"
#include "playlist/MarkupEscape.h"

#include <cstdio>

namespace velmor {
namespace {

// Ends inside an open font element, because AppendStatistics starts with the bare entry count and
// closes that element itself. The page declares UTF-8 and titles are added as UTF-8, so these
// literals must be compiled as UTF-8 too.
constexpr std::string_view kPrologue =
    "<html><head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
    "<style type=\"text/css\"><!--\n"
    "BODY { background: #000040; }\n"
    ".para1 { margin-top: -42px; margin-left: 145px; margin-right: 10px; "
    "font-family: font2, Arial; font-size: 30px; line-height: 35px; color: #E1E1E1; }\n"
    ".para2 { margin-top: 15px; margin-left: 15px; margin-right: 50px; "
    "font-family: font1, Arial Black; font-size: 50px; line-height: 40px; color: #004080; }\n"
    "--></style>\n"
    "<title>Velmor Generated PlayList</title></head>\n"
    "<body bgcolor=\"#000080\" text=\"#FFFFFF\" topmargin=\"0\" leftmargin=\"0\">\n"
    "<div align=\"center\"><div class=\"para2\"><p>VELMOR</p></div>"
    "<div class=\"para1\"><p>плей-лист</p></div></div>\n"
    "<hr align=\"left\" width=\"90%\" noshade size=\"1\" color=\"#FFBF00\">\n"
    "<div align=\"right\"><table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
    "width=\"98%\"><tr><td><small><small><font face=\"Arial\" color=\"#FFBF00\">";

constexpr std::string_view kEpilogue =
    "</font></ul></blockquote><hr align=\"left\" width=\"90%\" noshade size=\"1\" "
    "color=\"#FFBF00\"></body></html>";

// Gives an empty string for 1 and "s" for any other number, 0 included. The callers put it inside
// HTML comments, so it does not show on the page.
std::string Suffix(std::int64_t n) {
    return n == 1 ? std::string() : std::string("s");
}

std::string Format(const char *format, std::int64_t a, std::int64_t b) {
    // Two 64-bit numbers of at most 20 characters each, plus the few literal characters of the
    // formats used here, fit in 64 bytes.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(a),
                  static_cast<long long>(b));
    return buffer;
}

// The page's own path as a link target: escaped for the attribute, and the characters that
// would end or change a file address ('%', '#', '?') percent-encoded.
std::string LinkTarget(std::u16string_view path) {
    std::u16string encoded;
    for (const char16_t c : path) {
        if (c == u'%')
            encoded += u"%25";
        else if (c == u'#')
            encoded += u"%23";
        else if (c == u'?')
            encoded += u"%3F";
        else
            encoded.push_back(c);
    }
    // Escaping comes after the percent-encoding; the other way round, a '#' or '%' brought in by a
    // character reference would be encoded as well.
    return EscapeHtml(encoded);
}

void AppendStatistics(std::string &out, std::int64_t count, const HtmlStatistics &s) {
    out += std::to_string(count) + "</font><font color=\"#409FFF\" face=\"Arial\"> треков <!--" +
           Suffix(count) + "--> в плей-листе, ";
    // The seconds are padded to two digits: an average of 245 shows as 4:05.
    out += "среднее время трека:  </font><font face=\"Arial\" color=\"#FFBF00\">" +
           Format("%lld:%02lld", s.average / 60, s.average % 60);
    out += "</font></small></small><br><small><small><font color=\"#409FFF\" face=\"Arial\">";
    // The word is split so that both forms share its tail; the "approximate" form is chosen when
    // some lengths are unknown and the total is therefore an estimate.
    out += s.noLength > 0 ? "Примерное в" : "В";
    out += "ремя  списка:   </font>";
    // Split from the largest unit down: 3725 gives 1 hour, leaves 125, then 2 minutes and 5
    // seconds. Hours and minutes are left out when zero, but seconds are always written, so a
    // total of 0 still shows a number.
    std::int64_t rest = s.estimate;
    const std::int64_t hours = rest / 3600;
    if (hours > 0) {
        out += "<font face=\"Arial\" color=\"#FFBF00\">" + std::to_string(hours) +
               "</font><font color=\"#409FFF\" face=\"Arial\"> час.<!--" + Suffix(hours) +
               "--> </font>";
        rest %= 3600;
    }
    const std::int64_t minutes = rest / 60;
    if (minutes > 0) {
        out += "<font face=\"Arial\" color=\"#FFBF00\">" + std::to_string(minutes) +
               "</font><font color=\"#409FFF\" face=\"Arial\"> мин.<!--" + Suffix(minutes) +
               "--> </font>";
        rest %= 60;
    }
    out += "<font face=\"Arial\" color=\"#FFBF00\">" + std::to_string(rest) +
           "</font><font color=\"#409FFF\" face=\"Arial\"> сек.<!--" + Suffix(rest) + "--> " +
           (s.noLength > 0 ? "<BR>(" : "") + "</font>";
    // Closes the parenthesis that the seconds part opened under the same condition.
    if (s.noLength > 0) {
        out += "<font face=\"Arial\" color=\"#FFBF00\">" + std::to_string(s.noLength) +
               "</font><font color=\"#409FFF\" face=\"Arial\"> треков<!--" + Suffix(s.noLength) +
               "--> неизвестной длины)</font>";
    }
    out += "<BR>\n";
}

} // namespace

std::string EscapeHtml(std::u16string_view text) {
    return Utf16ToUtf8(EscapeMarkup(text, kHtmlEscapes));
}

HtmlStatistics ComputeHtmlStatistics(std::span<const HtmlEntry> entries) {
    HtmlStatistics s;
    for (const HtmlEntry &entry : entries) {
        // Only a negative length means unknown; zero counts as a known length and pulls the
        // average down.
        if (entry.lengthSeconds < 0)
            ++s.noLength;
        else
            s.total += entry.lengthSeconds;
    }
    s.known = static_cast<std::int32_t>(entries.size()) - s.noLength;
    // Guards the divisions when the list is empty or no length is known.
    if (s.known > 0) {
        s.average = s.total / s.known;
        // Each unknown entry is assumed to have the average length. Lengths 100, 201 and -1 give
        // total 301, known 2, average 150 and estimate 301 + 301 / 2 = 451. Multiplying before
        // dividing loses less to rounding than using the truncated average, and the cast keeps the
        // product in 64 bits.
        s.estimate = s.total + static_cast<std::int64_t>(s.noLength) * s.total / s.known;
    }
    return s;
}

std::string FormatHtmlView(std::span<const HtmlEntry> entries, std::u16string_view htmlPath) {
    std::string page(kPrologue);
    const HtmlStatistics statistics = ComputeHtmlStatistics(entries);
    // True for an empty list as well as for one where every length is unknown; the page then says
    // "unknown" in place of the figures.
    if (statistics.known == 0)
        page += "<font face=\"Arial\" color=\"#FFBF00\">неизвестен</font><BR>";
    else
        AppendStatistics(page, static_cast<std::int64_t>(entries.size()), statistics);
    page += "<font color=\"#409FFF\" face=\"Arial\">Правой кнопкой <a href=\"file://" +
            LinkTarget(htmlPath) +
            "\">здесь</a> чтобы сохранить этот HTML файл.</font></small></small></td></tr>"
            "</table></div><blockquote><p><font color=\"#FFBF00\" face=\"Arial\"><big>Файлы "
            "плей-листа:</big></font><ul><font face=\"Arial\" color=\"#FFFFFF\"><small>";
    std::int64_t number = 0;
    for (const HtmlEntry &entry : entries) {
        page += std::to_string(++number) + ". " + EscapeHtml(entry.title);
        // Zero and negative lengths get no time after the title; 245 gives " (4:05)".
        if (entry.lengthSeconds > 0)
            page += Format(" (%lld:%02lld)", entry.lengthSeconds / 60, entry.lengthSeconds % 60);
        page += "<BR>\n";
    }
    page += kEpilogue;
    // Written in text mode: every line feed becomes CR LF.
    std::string out;
    // Leaves room for one added CR per 32 bytes; a page with more line feeds just grows the
    // string.
    out.reserve(page.size() + page.size() / 32);
    for (const char c : page) {
        // The result already holds its carriage returns, so it must be saved in binary mode; a
        // text-mode write on Windows would double them.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace velmor
