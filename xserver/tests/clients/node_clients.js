// Node's own HTTP clients, one request after another, each reply checked:
// node node_clients.js CLIENT BASE_URL COUNT. Prints how many of the
// requests got their reply, and the first failure; exits 1 unless all did.
//
//   fetch      fetch() of "/json?i0=N"
//   http.get   http.get() of "/x" with the default agent
'use strict';
const http = require('http');

const TIMEOUT_MS = 20000;

async function viaFetch(base, n) {
  const reply = await fetch(`${base}/json?i0=${n}`, {signal: AbortSignal.timeout(TIMEOUT_MS)});
  const values = await reply.json();
  return reply.status === 200 && values.outputs.int[0] === n;
}

function viaHttpGet(base) {
  return new Promise((resolve, reject) => {
    const request = http.get(`${base}/x`, (reply) => {
      let body = '';
      reply.setEncoding('utf8');
      reply.on('data', (piece) => { body += piece; });
      reply.on('end', () => resolve(reply.statusCode === 200 && body.includes('<methodResponse>')));
      reply.on('error', reject);
    });
    request.setTimeout(TIMEOUT_MS, () => request.destroy(new Error('timed out')));
    request.on('error', reject);
  });
}

const CLIENTS = {fetch: viaFetch, 'http.get': viaHttpGet};

async function main(client, base, count) {
  const request = CLIENTS[client];
  let got = 0;
  let firstFailure = null;
  for (let n = 0; n < Number(count); n++) {
    let failure;
    try {
      if (await request(base, n)) {
        got++;
        continue;
      }
      failure = 'a wrong reply';
    } catch (error) {
      failure = `${error.name}: ${error.message}${error.cause ? ` (${error.cause.message})` : ''}`;
    }
    firstFailure = firstFailure || `request ${n}: ${failure}`;
  }
  console.log(`${client}: ${got} of ${count}`);
  if (firstFailure) console.log(firstFailure);
  return got === Number(count) ? 0 : 1;
}

main(...process.argv.slice(2)).then((status) => { process.exitCode = status; });
