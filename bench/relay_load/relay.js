// A minimal forwarding relay on Node's ws, for comparison with the Quorvel relay under the same load
// (bench/net_relay_load.cpp starts it). It speaks just enough of the protocol: "host" opens a room,
// "join" enters the oldest waiting room, a full room of three is matched, "ping" is answered; binary
// frames go from the host to every other member and from a member to the host, with the sender's seat
// inserted as the second byte; input and snapshots skip a receiver with more than 196608 bytes queued.
'use strict';
const { WebSocketServer } = require('ws');

const MAX_BACKLOG = 196608;
const ROOM_SIZE = 3;
const port = Number(process.env.PORT || 9050);
const host = process.env.BIND || '127.0.0.1';

const waiting = [];

function send(ws, message) {
  ws.send(JSON.stringify(Object.assign({ version: 2, host: ws.seat === 0, role: 0 }, message)));
}

const server = new WebSocketServer({ port, host, maxPayload: 131072 + 1024, perMessageDeflate: false });

server.on('connection', (ws) => {
  ws.room = null;
  ws.seat = -1;
  ws._socket.setNoDelay(true);
  ws.on('message', (data, isBinary) => {
    if (!isBinary) {
      let message;
      try {
        message = JSON.parse(data.toString());
      } catch {
        return;
      }
      if (message.type === 'ping') {
        send(ws, { type: 'pong' });
      } else if (message.type === 'host' && !ws.room) {
        const room = { members: [ws], started: false };
        ws.room = room;
        waiting.push(room);
        send(ws, { type: 'waiting', count: 1, mode: 'coop' });
      } else if (message.type === 'join' && !ws.room) {
        const room = waiting.find((r) => !r.started);
        if (!room) {
          send(ws, { type: 'empty', mode: 'coop' });
          return;
        }
        room.members.push(ws);
        ws.room = room;
        if (room.members.length >= ROOM_SIZE) {
          room.started = true;
          waiting.splice(waiting.indexOf(room), 1);
          room.members.forEach((m, seat) => {
            m.seat = seat;
          });
          room.members.forEach((m) => {
            send(m, { type: 'matched', seat: m.seat, weapons: [0, 1, 0], count: ROOM_SIZE, mode: 'coop',
                      teams: [-1, -1, -1], map: 'port', field: 0 });
          });
        } else {
          room.members.forEach((m) => send(m, { type: 'waiting', count: room.members.length, mode: 'coop' }));
        }
      }
      return;
    }
    const room = ws.room;
    if (!room || !room.started || data.length < 1) return;
    const kind = data[0];
    const out = Buffer.allocUnsafe(data.length + 1);
    out[0] = kind;
    out[1] = ws.seat;
    data.copy(out, 2, 1);
    const receivers = ws.seat === 0 ? room.members.filter((m) => m !== ws) : [room.members[0]];
    for (const receiver of receivers) {
      if (receiver.bufferedAmount > MAX_BACKLOG && (kind === 1 || kind === 2)) continue;
      receiver.send(out, { binary: true });
    }
  });
  ws.on('close', () => {
    const room = ws.room;
    if (!room) return;
    room.members = room.members.filter((m) => m !== ws);
    const index = waiting.indexOf(room);
    if (index >= 0) waiting.splice(index, 1);
    for (const m of room.members) {
      m.room = null;
      send(m, { type: 'left' });
    }
  });
});

server.on('listening', () => {
  process.stdout.write(`NODE RELAY READY ${host}:${port}\n`);
});
server.on('error', (error) => {
  process.stderr.write(`Cannot start the node relay on ${host}:${port}: ${error.message}\n`);
  process.exit(2);
});
process.on('SIGTERM', () => process.exit(0));
