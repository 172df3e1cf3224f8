/*
 * Maps the spelling of an RTF control word to the action the reader takes for it. Several
 * spellings can share one Word: the underline styles all become ul, while sect and page end a
 * paragraph just as par does. The reader ignores a word that is missing here, so the table decides
 * both what has an effect and which groups are hidden.
 */
#include "core/RichText/RtfControlWords.h"

namespace vanto::RtfReader {

// Returns the one shared table, built on the first call and kept until the program ends, so the
// reference stays valid. Keys are matched exactly, case included, and without the leading
// backslash or the number behind the word.
const std::unordered_map<std::string_view, Word> &controlWords()
{
    // The keys are views of string literals, which live as long as the program; a key that views a
    // temporary string would dangle. A destination that can appear without \* must be listed as
    // skipped to be hidden: for {\footer Page 1} the reader drops the group, whereas without the
    // entry it would ignore only the word and show "Page 1" as text. A new Word also needs a case
    // in the reader's apply(), or it does nothing.
    static const std::unordered_map<std::string_view, Word> table = {
        {"rtf", Word::rtf}, {"fonttbl", Word::fonttbl}, {"colortbl", Word::colortbl}, {"pict", Word::pict},
        {"shppict", Word::shppict}, {"fldrslt", Word::fldrslt}, {"result", Word::result},
        // Destinations whose content is not part of the text; a field's instruction among them.
        {"fldinst", Word::skipped}, {"info", Word::skipped}, {"stylesheet", Word::skipped},
        {"header", Word::skipped}, {"headerl", Word::skipped}, {"headerr", Word::skipped},
        {"headerf", Word::skipped}, {"footer", Word::skipped}, {"footerl", Word::skipped},
        {"footerr", Word::skipped}, {"footerf", Word::skipped}, {"footnote", Word::skipped},
        {"annotation", Word::skipped}, {"objdata", Word::skipped}, {"objclass", Word::skipped},
        {"objname", Word::skipped}, {"nonshppict", Word::skipped}, {"pn", Word::skipped},
        {"xe", Word::skipped}, {"tc", Word::skipped}, {"txe", Word::skipped}, {"rxe", Word::skipped},
        {"template", Word::skipped}, {"revtbl", Word::skipped}, {"listtable", Word::skipped},
        {"listoverridetable", Word::skipped}, {"rsidtbl", Word::skipped}, {"themedata", Word::skipped},
        {"colorschememapping", Word::skipped}, {"datastore", Word::skipped}, {"latentstyles", Word::skipped},
        {"xmlnstbl", Word::skipped}, {"generator", Word::skipped}, {"filetbl", Word::skipped},
        {"private", Word::skipped}, {"userprops", Word::skipped}, {"atnid", Word::skipped},
        {"atnauthor", Word::skipped}, {"comment", Word::skipped}, {"bkmkstart", Word::skipped},
        {"bkmkend", Word::skipped}, {"pgdsctbl", Word::skipped},
        {"ansi", Word::ansi}, {"mac", Word::mac}, {"pc", Word::pc}, {"pca", Word::pca},
        {"ansicpg", Word::ansicpg}, {"deff", Word::deff}, {"f", Word::f}, {"fcharset", Word::fcharset},
        {"cpg", Word::cpg}, {"red", Word::red}, {"green", Word::green}, {"blue", Word::blue},
        {"plain", Word::plain}, {"b", Word::b}, {"i", Word::i}, {"ul", Word::ul}, {"uld", Word::ul},
        {"uldash", Word::ul}, {"uldashd", Word::ul}, {"uldashdd", Word::ul}, {"uldb", Word::ul},
        {"ulth", Word::ul}, {"ulw", Word::ul}, {"ulwave", Word::ul}, {"ulhwave", Word::ul},
        {"ulldash", Word::ul}, {"ulnone", Word::ulnone}, {"strike", Word::strike}, {"striked", Word::striked},
        {"fs", Word::fs}, {"cf", Word::cf}, {"cb", Word::cb}, {"highlight", Word::cb}, {"chcbpat", Word::cb},
        {"super", Word::super}, {"sub", Word::sub}, {"nosupersub", Word::nosupersub},
        {"uc", Word::uc}, {"u", Word::u},
        {"pard", Word::pard}, {"ql", Word::ql}, {"qc", Word::qc}, {"qr", Word::qr}, {"qj", Word::qj},
        {"qd", Word::qj}, {"li", Word::li}, {"ri", Word::ri}, {"fi", Word::fi}, {"sb", Word::sb}, {"sa", Word::sa},
        {"par", Word::par}, {"sect", Word::par}, {"page", Word::par}, {"line", Word::line}, {"tab", Word::tab},
        {"cell", Word::cell}, {"nestcell", Word::cell}, {"row", Word::row}, {"nestrow", Word::row},
        {"emdash", Word::emdash}, {"endash", Word::endash}, {"bullet", Word::bullet}, {"lquote", Word::lquote},
        {"rquote", Word::rquote}, {"ldblquote", Word::ldblquote}, {"rdblquote", Word::rdblquote},
        {"emspace", Word::emspace}, {"enspace", Word::enspace}, {"qmspace", Word::qmspace}, {"zwj", Word::zwj},
        {"zwnj", Word::zwnj}, {"ltrmark", Word::ltrmark}, {"rtlmark", Word::rtlmark},
        {"pngblip", Word::pngblip}, {"jpegblip", Word::jpegblip}, {"emfblip", Word::otherblip},
        {"wmetafile", Word::otherblip}, {"macpict", Word::otherblip}, {"pmmetafile", Word::otherblip},
        {"dibitmap", Word::otherblip}, {"wbitmap", Word::otherblip},
        {"picwgoal", Word::picwgoal}, {"pichgoal", Word::pichgoal}, {"picscalex", Word::picscalex},
        {"picscaley", Word::picscaley}, {"bin", Word::bin},
    };
    return table;
}

} // namespace vanto::RtfReader
