// The log panel: the host's debug log and messages, newest last, the
// oldest dropped beyond a bound so that a long run does not grow the page.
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
