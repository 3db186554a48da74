// What the pointer has under way on the canvas: its gesture
// (gesture-machine.js), where it last was, the touches down and their pinch,
// the long press and the tap waited on, the modules a move takes and whether
// a dragged link's targets are marked; and the gesture's effects carried out
// on the scene, the view and the page's actions. main.js makes one for the
// page and pointer.js feeds it the pointer's events.
import {GestureMachine} from './gesture-machine.js';

export class PointerState {
    // scene: scene.js's functions; view: a View; canvas: the element the
    // pointer is pressed on; actions: what a gesture does to the patch.
    constructor({model, scene, view, canvas}, actions) {
        this.model = model;
        this.scene = scene;
        this.view = view;
        this.canvas = canvas;
        this.actions = actions;
        this.machine = new GestureMachine();
        this.lastPoint = null;  // the patch point last under the pointer, where a paste goes
        this.lastClient = null;  // the same in the window, where quick-add opens
        this.touches = new Map();
        this.pinch = null;
        this.pressTimer = null;
        this.lastTap = 0;
        this.dragged = [];  // the modules a move takes: the selection, when the module is in it
        this.targetsMarked = false;
    }

    // The pins a link dragged from the pin may end at: of the other side and
    // the same kind, an input only while it takes another link.
    linkTargets(from) {
        const targets = new Set();
        const wanted = from.side === 'output' ? 'inputs' : 'outputs';
        for (const module of this.model.modules.values())
            for (const pin of module[wanted])
                if (pin.square && pin.kind === from.kindOfValue && (wanted === 'outputs' || pin.open !== false))
                    targets.add(`${module.name}.${pin.tag} ${wanted.slice(0, -1)}`);
        return targets;
    }

    carryOut(effects) {
        const {scene, actions} = this;
        for (const effect of effects) {
            switch (effect.type) {
                case 'preview-move': {
                    if (!this.dragged.length) this.dragged = actions.movedWith(effect.name);
                    scene.displace(this.dragged, effect.dx, effect.dy);
                    break;
                }
                case 'preview-link': {
                    const end = scene.linkEndPoint(effect.pin, effect.side);
                    if (!this.targetsMarked) scene.markLinkTargets(this.linkTargets(this.machine.state.target));
                    this.targetsMarked = true;
                    scene.showLinkPreview(end.point, end.side, effect.to);
                    break;
                }
                case 'preview-relink': {
                    const end = scene.linkEndPoint(effect.link.from, 'output');
                    if (!this.targetsMarked) {
                        const kind = this.model.pin(effect.link.from, 'output')?.kind;
                        scene.markLinkTargets(this.linkTargets({side: 'output', kindOfValue: kind}));
                    }
                    this.targetsMarked = true;
                    scene.showLinkPreview(end.point, end.side, effect.to);
                    break;
                }
                case 'preview-band': scene.showBand(effect.box); break;
                case 'pan': this.view.panBy(effect.dx, effect.dy); break;
                case 'end':
                    this.targetsMarked = false;
                    scene.hidePreviews();
                    this.canvas.classList.remove('panning');
                    break;
                case 'move': {
                    const names = this.dragged.length ? this.dragged : actions.movedWith(effect.name);
                    this.dragged = [];
                    actions.move(names, effect.dx, effect.dy);
                    break;
                }
                default: actions[effect.type](effect);
            }
        }
    }

    // Esc: a drag ends as if it never began.
    cancelGesture() {
        if (!this.machine.busy) return false;
        if (this.dragged.length) this.scene.displace(this.dragged, null, null);
        this.dragged = [];
        this.carryOut(this.machine.cancel());
        return true;
    }
}
