// The patch read into the page's model: one read at a time, a change
// meanwhile asks for one more, and changes that came while the patch was
// being read are applied after it.
export class PatchReading {
    // fetchPatch() -> Promise of the patch; loaded(patch, first) after each
    // read, the first that succeeded saying so; failed(failure) for a read
    // refused.
    constructor(model, {fetchPatch, loaded, failed}) {
        this.model = model;
        this.fetchPatch = fetchPatch;
        this.loaded = loaded;
        this.failed = failed;
        this.fetching = null;
        this.again = false;
        this.readOnce = false;
        this.waiting = [];
    }

    refresh() {
        if (this.fetching) {
            this.again = true;
            return this.fetching;
        }
        this.fetching = (async () => {
            do {
                this.again = false;
                this.waiting = [];
                try {
                    const patch = await this.fetchPatch();
                    this.model.load(patch);
                    for (const change of this.waiting) if (this.model.apply(change) === 'behind') this.again = true;
                    const first = !this.readOnce;
                    this.readOnce = true;
                    this.loaded(patch, first);
                } catch (failure) {
                    this.failed(failure);
                }
            } while (this.again);
            this.waiting = [];
            this.fetching = null;
        })();
        return this.fetching;
    }

    // A change event: what the model made of it ('applied', 'stale', or
    // 'behind', which reads the patch again), or 'waiting' while a read is
    // under way.
    changed(change) {
        if (this.fetching) {
            this.waiting.push(change);
            return 'waiting';
        }
        const result = this.model.apply(change);
        if (result === 'behind') this.refresh();
        return result;
    }
}
