// What a sheet's field says of the range that a number property keeps to:
// "1 to 100", "0 to 0.5", "up to 100", "from 1"; nothing for a number that
// may be any (a bound as far out as an int's or a double's is none), for a
// text, or for a choice, whose list shows its labels.
const widest = {
    integer: {low: -2147483648, high: 2147483647},
    real: {low: -Number.MAX_VALUE, high: Number.MAX_VALUE},
};

export function rangeText(property) {
    const limits = widest[property.type];
    if (!limits || property.min === undefined || property.max === undefined) return '';
    const low = property.min > limits.low, high = property.max < limits.high;
    if (low && high) return `${property.min} to ${property.max}`;
    if (high) return `up to ${property.max}`;
    if (low) return `from ${property.min}`;
    return '';
}
