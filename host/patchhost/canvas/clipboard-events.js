// Copy, cut and paste through the page's clipboard events, which the
// browser fires for Ctrl+C, Ctrl+X and Ctrl+V (and its Edit menu) and which
// ask for no permission: the text goes with the event. In a text field they
// stay the field's; without a selected module, copy and cut stay the
// browser's (for the log's text).
const inField = (event) => Boolean(event.target.closest?.('input, textarea, select'));

// actions: {copiedText(): the selection as patch text, or '' for none;
//           copied(), cut(), paste(text)}
export function attachClipboard(actions) {
    const copying = (after) => (event) => {
        if (inField(event)) return;
        const text = actions.copiedText();
        if (!text) return;
        event.clipboardData.setData('text/plain', text);
        event.preventDefault();
        after();
    };
    document.addEventListener('copy', copying(actions.copied));
    document.addEventListener('cut', copying(actions.cut));
    document.addEventListener('paste', (event) => {
        if (inField(event)) return;
        event.preventDefault();
        actions.paste(event.clipboardData.getData('text/plain'));
    });
}
