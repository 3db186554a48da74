// The line in the toolbar that says what just happened, or why the host
// refused an edit.
const notice = document.getElementById('notice');

export function say(text) {
    notice.textContent = text;
    notice.classList.remove('refused');
}

export function refuse(text) {
    notice.textContent = text;
    notice.classList.add('refused');
}
