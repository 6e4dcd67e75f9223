#!/usr/bin/env node
// Runs the account service stand-in until interrupted:
//   node tools/account-service/server.mjs --port 8787 --data build/account-service.json [--sign-in page|approve|cancel]
// Prints the address it listens on as the first line of standard output (port 0 picks a free port).
import { parseArgs } from 'node:util';
import { startAccountService, SIGN_IN_MODES } from './service.mjs';

const USAGE = 'usage: server.mjs --port N --data FILE [--sign-in page|approve|cancel]';

function fatal(message) {
  process.stderr.write(`account-service: ${message}\n`);
  process.exit(2);
}

let values;
try {
  ({ values } = parseArgs({
    options: {
      port: { type: 'string' },
      data: { type: 'string' },
      'sign-in': { type: 'string', default: 'page' },
      help: { type: 'boolean', short: 'h' },
    },
  }));
} catch (e) {
  fatal(`${e.message}\n${USAGE}`);
}
if (values.help) {
  process.stdout.write(`${USAGE}\n`);
  process.exit(0);
}
const port = Number(values.port);
if (values.port === undefined || !/^\d+$/.test(values.port) || port > 65535) fatal(`--port N (0 to 65535)\n${USAGE}`);
if (!values.data) fatal(`--data FILE\n${USAGE}`);
if (!SIGN_IN_MODES.includes(values['sign-in'])) fatal(`--sign-in is one of ${SIGN_IN_MODES.join(', ')}`);

let svc;
try {
  svc = await startAccountService({ port, dataFile: values.data, signIn: values['sign-in'] });
} catch (e) {
  fatal(e.message);
}
process.stdout.write(`${svc.url}\n`);
process.stderr.write(
  `account-service: data in ${svc.dataFile}; sign-ins: ${values['sign-in']}\n` +
    `account-service: run the app with ORLIMO_ACCOUNT_BASE=${svc.url}\n`,
);
for (const sig of ['SIGINT', 'SIGTERM']) {
  process.once(sig, async () => {
    await svc.stop();
    process.exit(0);
  });
}
