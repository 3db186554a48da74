// node node-server.js PORT: Node.js's http module on 127.0.0.1, answering
// every request with the body of the XServer's "/i" when no values are set.
const http = require("http");

const body = "0,0,0,0,0,0,0,0,0,0";

http.createServer((request, response) => {
    response.writeHead(200, {"Content-Type": "text/plain", "Content-Length": body.length});
    response.end(body);
}).listen(Number(process.argv[2]), "127.0.0.1");
