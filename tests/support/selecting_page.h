#pragma once

#include <map>
#include <string>
#include <string_view>

namespace mirulex::test {

// A page with a frame that answers keys by selecting: 1 a word, 2 a Japanese word, 3 a word and a
// word in the frame, 4 a word of a paragraph it first puts before the others' (the marks of the
// page's paragraphs move), 0 nothing. The page's title is "Watched page"; bodyStyle styles its
// body.
inline std::map<std::string, std::string> selectingPages(std::string_view bodyStyle = {}) {
    const std::string body =
        bodyStyle.empty() ? "<body>" : "<body style=\"" + std::string(bodyStyle) + "\">";
    return {
        {"/",
         R"(<!doctype html><html><head><meta charset="utf-8"><title>Watched page</title></head>
)" + body + R"(<h1>Watched heading</h1>
<p id="words">First words of 日本語の単語 here.</p>
<iframe id="frame" src="/frame" width="300" height="60"></iframe>
<script>
function select(doc, id, word) {
  const text = doc.getElementById(id).firstChild;
  const start = text.data.indexOf(word);
  const range = doc.createRange();
  range.setStart(text, start);
  range.setEnd(text, start + word.length);
  const selection = doc.defaultView.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}
document.addEventListener('keydown', event => {
  const frame = document.getElementById('frame').contentDocument;
  frame.getSelection().removeAllRanges();
  if (event.key === '0') getSelection().removeAllRanges();
  if (event.key === '1') select(document, 'words', 'First');
  if (event.key === '2') select(document, 'words', '日本語の単語');
  if (event.key === '3') { select(document, 'words', 'First'); select(frame, 'inner', 'framed'); }
  if (event.key === '4') {
    if (!document.getElementById('added')) {
      const added = document.createElement('p');
      added.id = 'added';
      added.textContent = 'Inserted words';
      document.getElementById('words').before(added);
    }
    select(document, 'added', 'Inserted');
  }
});
</script></body></html>)"},
        {"/frame",
         R"(<!doctype html><html><head><meta charset="utf-8"></head>
<body><p id="inner">framed words</p></body></html>)"},
    };
}

}  // namespace mirulex::test
