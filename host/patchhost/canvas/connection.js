// Whether the page is in touch with the host, on the toolbar's
// data-connection: "open" while the stream of events runs, "lost" from the
// moment it breaks (the host stopped, the network went) until it is back.
const indicator = document.getElementById('connection');

const labels = {open: 'connected', lost: 'host lost: trying again'};

export function showConnection(state) {
    if (indicator.getAttribute('data-connection') === state) return;
    indicator.setAttribute('data-connection', state);
    indicator.textContent = labels[state];
}

export const connectionLost = () => indicator.getAttribute('data-connection') === 'lost';
