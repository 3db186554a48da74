// The token of the canvas's address (`?token=`, as patchhost prints it when
// the canvas asks for one): the page gives it once for a cookie, which every
// call of the API and the shared worker's stream then carry, and takes it
// out of the address bar, so that it stays out of the history, bookmarks
// and the screen.

// The token that the address holds (null for none), and the address without it.
export function splitToken(href) {
    const address = new URL(href);
    const token = address.searchParams.get('token');
    address.searchParams.delete('token');
    return {token, address: address.href};
}

// Resolves once the page's token is exchanged, or there was none to give:
// a refused token leaves the address as it is, and the API's refusals say why.
export async function takeToken() {
    const {token, address} = splitToken(location.href);
    if (token === null) return;
    try {
        const reply = await fetch('/api/session', {method: 'POST', headers: {Authorization: `Bearer ${token}`}});
        if (reply.ok) history.replaceState(history.state, '', address);
    } catch {
        // The host is gone: the page says so as it reads the patch.
    }
}
