// What the stand-in browser makes of a page file (development part, not product): its text to show
// and the calls its script makes on the program.
//
// There is no HTML engine here. The text is the page's title and its blocks (paragraphs, headings,
// list items, table rows, line breaks), tags stripped, character references decoded, white space
// collapsed; links and other inline mark-up are kept as their text; scripts, styles and comments
// are left out. The script is not run: of it the stand-in takes the direct calls on window.external
// whose arguments are all literal texts, e.g. window.external.ClickNotify("adjustcontainer",
// "320:180"), in the order they stand, which is what the program's pages do once they are laid out.
#pragma once

#include <string>
#include <vector>

namespace webstandin {

struct PageText {
    struct Block {
        std::wstring text;
        bool bHeading = false;
    };
    struct ExternalCall {
        std::wstring method;
        std::vector<std::wstring> args;
    };
    std::wstring title;
    std::vector<Block> blocks;
    std::vector<ExternalCall> calls;
};

// The page's bytes: UTF-8 (a byte-order mark is skipped), or the ANSI code page when they are not.
PageText ReadPageText(const std::string& bytes);

}  // namespace webstandin
