// The trail above the canvas while it shows an instance's patch: the outer
// patch, then each instance opened (data-breadcrumb-step: 0 for the outer
// patch, 1 for the first instance, ...). A click on a step goes back to it;
// the last, the patch shown, is no button. Hidden on the outer patch.
import {classOfOpened, openedInstances} from './subpatch-view.js';

const trail = document.getElementById('breadcrumb');

function step(index, label, current, back) {
    const item = document.createElement(current ? 'span' : 'button');
    item.setAttribute('data-breadcrumb-step', String(index));
    item.textContent = label;
    if (current) item.setAttribute('aria-current', 'page');
    else {
        item.type = 'button';
        item.addEventListener('click', () => back(index));
    }
    return item;
}

// back(step) goes back to a step.
export function showBreadcrumb(back) {
    const instances = openedInstances();
    trail.hidden = instances.length === 0;
    const steps = [step(0, 'patch', instances.length === 0, back)];
    instances.forEach((name, at) => {
        const className = classOfOpened(name);
        steps.push(step(at + 1, className ? `${name} (${className})` : name, at === instances.length - 1, back));
    });
    trail.replaceChildren(...steps.flatMap((item, at) => (at ? [separator(), item] : [item])));
}

function separator() {
    const mark = document.createElement('span');
    mark.className = 'breadcrumb-separator';
    mark.setAttribute('aria-hidden', 'true');
    mark.textContent = '›';
    return mark;
}
