// What the page says of the history: the notice of an undo, a redo or a
// jump to a step, and the entries of the history's list. Apart from the DOM.

const namedAtMost = 3;

// "undid: move of 3 modules", or for several steps the first few and how
// many more.
export function replayNotice(reply) {
    const [word, taken] = 'undid' in reply ? ['undid', reply.undid] : ['redid', reply.redid];
    const labels = [].concat(taken);
    if (!labels.length) return 'the history is at that step already';
    const named = labels.slice(0, namedAtMost).join(', ');
    const more = labels.length - namedAtMost;
    return `${word}: ${named}${more > 0 ? ` and ${more} more` : ''}`;
}

// The steps of GET /api/history, oldest first, as the list shows them: each
// entry's step is the number of steps done once it is chosen, and the last
// one done is the current step.
export function historyEntries(steps) {
    const doneCount = steps.filter((step) => step.done).length;
    return steps.map((step, index) => ({step: index + 1, label: step.label, done: step.done,
                                        current: index + 1 === doneCount}));
}
