// The log's lines that the shared worker keeps for a tab that comes later:
// the last linesKept of them, and no more than charactersKept of their
// data, whatever the lines are like (the host cuts a long line, but a run
// of many lines near that length would still add up).
export const linesKept = 500;
export const charactersKept = 256 * 1024;

export class KeptLog {
    constructor() {
        this.clear();
    }

    add(data) {
        this.lines.push(data);
        this.characters += data.length;
        let dropped = 0;
        while (this.lines.length - dropped > linesKept || this.characters > charactersKept) {
            this.characters -= this.lines[dropped].length;
            dropped += 1;
        }
        if (dropped) this.lines.splice(0, dropped);
    }

    clear() {
        this.lines = [];
        this.characters = 0;
    }
}
