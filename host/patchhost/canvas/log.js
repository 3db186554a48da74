// The log panel: the host's debug log and messages (those of the run so far
// first), newest last, the oldest dropped beyond a bound so that a long run
// does not grow the page. It is a live region: a screen reader reads new lines.
const log = document.getElementById('log');
const keptLines = 2000;

export function appendLog(line) {
    const following = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
    const item = document.createElement('li');
    item.textContent = line;
    log.append(item);
    while (log.childElementCount > keptLines) log.firstElementChild.remove();
    if (following) log.scrollTop = log.scrollHeight;
}

// A stream that opens again replays the run's lines: the panel starts over.
export function clearLog() { log.replaceChildren(); }
