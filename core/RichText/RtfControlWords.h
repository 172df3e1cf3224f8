#pragma once

#include <string_view>
#include <unordered_map>

namespace vanto::RtfReader {

// The control words the reader acts on; every other one is ignored, and a destination it does
// not know is skipped.
enum class Word {
    // destinations
    rtf, fonttbl, colortbl, pict, shppict, fldrslt, result, skipped,
    // document and font table
    ansi, mac, pc, pca, ansicpg, deff, f, fcharset, cpg, red, green, blue,
    // characters
    plain, b, i, ul, ulnone, strike, striked, fs, cf, cb, super, sub, nosupersub, uc, u,
    // paragraphs
    pard, ql, qc, qr, qj, li, ri, fi, sb, sa,
    // text
    par, line, tab, cell, row, emdash, endash, bullet, lquote, rquote, ldblquote, rdblquote,
    emspace, enspace, qmspace, zwj, zwnj, ltrmark, rtlmark,
    // pictures
    pngblip, jpegblip, otherblip, picwgoal, pichgoal, picscalex, picscaley,
    bin,
};

const std::unordered_map<std::string_view, Word> &controlWords();

} // namespace vanto::RtfReader
